#pragma once
// The console's start-up work that needs no window: the machine settings,
// the connection prompt and loop, storing a new connection string
// enciphered, and the steps after connecting. The main window calls it in
// its creation. Borrows the data module; GUI thread.

#include <QString>
#include <functional>
#include <optional>

class TdmBase;

// The dialog that stands where the data-link dialog stood: it edits an ADO
// connection string, starting from seed; nothing when cancelled.
class TConnectionDialog {
 public:
  virtual ~TConnectionDialog() = default;
  virtual std::optional<QString> Edit(const QString& seed) = 0;
};

class TStartup {
 public:
  static constexpr const char* kMachineKey = "Software\\ZelSoft\\MonitorTrelm";
  static constexpr const char* kLoaderKey = "Software\\ZelSoft\\MonitorTrelm\\Loader";
  static constexpr const char* kHalvoKey = "SOFTWARE\\ZelSoft\\HALVO\\HalvoService";
  // The setting that holds the built-in default connection string.
  static constexpr const char* kDefaultConnectionValue = "DefaultConnection";
  static constexpr const char* kBuiltInDefault =
      "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=MonitorTrelm;"
      "Data Source=";

  TStartup(TdmBase& dm, TConnectionDialog& dialog) : dm_(dm), dialog_(dialog) {}

  // Reads MONCONNECT (deciphered into ConnectionString), PATH_TO_SEND_REQ and
  // the video host's FolderLog into the globals.
  void ReadMachineSettings();

  // Asks for a connection string: texts 832, 833, then the dialog.
  std::optional<QString> PromptConnectionString();

  // Start-up steps 7 and 8: a string when none is stored, then the loop
  // until both connections are open and the version query answered. False
  // (after text 816) when start-up cannot go on.
  bool Connect();

  // Enciphers the string and writes MONCONNECT. False with a log line (that
  // never holds the string) on failure.
  bool StoreConnection(const QString& connectionString);

  // The steps after connecting: open-end date, schema check, user settings,
  // version warning, object list, integration kit.
  void AfterConnect();

  // Asked after each box of start-up: true ends start-up there (Connect
  // gives false without a further message, AfterConnect skips its rest).
  void SetStopRequested(std::function<bool()> stop) { stopRequested_ = std::move(stop); }

  // The user settings have been loaded (only then may closing save them).
  bool SettingsLoaded() const { return settingsLoaded_; }

  // "Connect to database" of the menu: true when a new string was stored
  // (the program then ends).
  bool ChangeConnection();

 private:
  // Logs and shows a failure text, then asks for another string.
  std::optional<QString> askAgain(int text, const QString& detail);
  bool stopped() const { return stopRequested_ && stopRequested_(); }

  TdmBase& dm_;
  TConnectionDialog& dialog_;
  std::function<bool()> stopRequested_;
  bool settingsLoaded_ = false;
};
