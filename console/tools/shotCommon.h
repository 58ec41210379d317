#pragma once
// What windowshot's pictures share: the database of --connection, the
// message a list window gets before it shows, time for a window to settle
// and its picture written. GUI thread.

class QCommandLineParser;
class QString;
class QTextStream;
class QWidget;
class TdmBase;

namespace shot {

// Runs the event loop for ms milliseconds.
void runEvents(int ms);
// Opens the console's database; false (told on err) when it cannot.
bool openDatabase(TdmBase& dm, const QCommandLineParser& parser, QTextStream& err);
// What the main window sends a list window before it shows it.
void sendFinishedStartUp(QWidget& form);
// Writes the window's picture; false (told on err) when the file is not written.
bool save(QWidget& form, const QString& file, QTextStream& err);
// Shows the window, lets it settle for ms milliseconds and writes its picture.
bool showAndSave(QWidget& form, int ms, const QString& file, QTextStream& err);

}  // namespace shot
