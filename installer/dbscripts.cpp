// Creates the console's database from the installer's scripts, without the
// installer's window: for the demo, tests and engineers setting up a server.
//   dbscripts --connection <ADO server string> [--name MonitorTrelm]
//             [--language RU|EN] [--scripts <folder>]
// Prints the connection string of the new database.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "ado/Connection.h"
#include "uDbScripts.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Creates the console's database from the installer's scripts.");
  parser.addHelpOption();
  parser.addOption({"connection", "ADO connection string of the server (no catalog).", "text"});
  parser.addOption({"name", "Database name (MonitorTrelm).", "name", "MonitorTrelm"});
  parser.addOption({"language", "RU or EN: the collation the scripts record.", "lang", "RU"});
  parser.addOption({"scripts", "Folder of the three scripts (the current folder).", "folder"});
  QTextStream err(stderr);
  QString why;
  if (!parser.parse(app.arguments()))
    why = parser.errorText();
  else if (parser.isSet("help"))
    parser.showHelp(0);
  else if (!parser.positionalArguments().isEmpty())
    why = "unexpected argument " + parser.positionalArguments().first();
  else if (!parser.isSet("connection"))
    why = "--connection is required";
  if (!why.isEmpty()) {
    err << "dbscripts: " << why << "\n" << parser.helpText();
    return 2;
  }
  platform::ado::Connection connection;
  TDbScripts scripts(connection, parser.value("scripts"));
  QString target = parser.value("connection");
  const TScriptOutcome out = scripts.run(parser.value("name"), target, parser.value("language"));
  if (!out.ok) {
    const char* what = out.failure == TScriptFailure::Connect ? "cannot connect to the server"
                       : out.failure == TScriptFailure::BadName ? "bad database name"
                                                                : "the schema script failed";
    err << "dbscripts: " << what << ": " << out.message << "\n";
    return 1;
  }
  QTextStream(stdout) << target << "\n";
  return 0;
}
