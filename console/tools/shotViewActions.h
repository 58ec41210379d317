#pragma once
// windowshot's picture of the history panel with its operations open: the
// list of failures closed by hand beside the grid and, under it, the device
// history of an object with its date × device table.

class QCommandLineParser;
class QString;
class QTextStream;

// True when name is "fViewDev".
bool IsViewActionsShot(const QString& name);
// The process exit code: 0 with the picture written.
int ShootViewActions(const QCommandLineParser& parser, QTextStream& err);
