#pragma once
// windowshot's pictures of the failure decoding window and the
// last-problem dialog, filled from the database as their panels fill them.

class QCommandLineParser;
class QString;
class QTextStream;

// True when name is one of them.
bool IsFailWindowShot(const QString& name);
// The process exit code: 0 with the picture written.
int ShootFailWindow(const QString& name, const QCommandLineParser& parser, QTextStream& err);
