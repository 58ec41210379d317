#pragma once
// windowshot's pictures of the compound-filter editor and the
// failure-count report, as the main window's menu opens them.

class QCommandLineParser;
class QString;
class QTextStream;

// True when name is one of them.
bool IsReportWindowShot(const QString& name);
// The process exit code: 0 with the picture written.
int ShootReportWindow(const QString& name, const QCommandLineParser& parser, QTextStream& err);
