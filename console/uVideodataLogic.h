#pragma once
// The rules of the video data window TfVideodata: where the pictures and
// clips of an object's alarms lie under the video host's export folder,
// which outside viewer opens each of them, and the states of fail_data that
// watching, cancelling and a vanished file leave. The window and the alarm
// journal call it; viewers start through the launcher it is given. GUI
// thread (the data module's).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TdmBase;

// One exported file of an alarm.
struct TAlarmFile {
  int fdId = 0;
  QString path;  // Windows form, as stored in fail_data
  int dataType = 0;
};

// A viewer program (Windows path) and its parameter text.
struct TViewerCall {
  QString program;
  QString parameters;
};

// Starts a viewer as ShellExecute "open" would; true only when it started.
using TViewerStart = std::function<bool(const TViewerCall& call, QString* error)>;

class TVideodataLogic {
 public:
  static constexpr int kWatched = 5;
  static constexpr int kMissing = 6;
  static constexpr int kCancelled = 7;
  static constexpr const char* kAvailable = "2,5";
  static constexpr const char* kCancellable = "0,1,3,4";

  // Reads the export folder and the viewers' places from the registry
  // (a key or value that cannot be read gives an empty text).
  TVideodataLogic(TdmBase& dm, int acId);

  QString ExportRoot;
  QString PictureViewer;
  QString MediaPlayer;
  QString PlatformPlayer;
  // Between two files of one watch, so that the viewers come up in order.
  int PauseMs = 100;
  void SetViewerStart(TViewerStart start) { start_ = std::move(start); }
  int AcId() const { return acId_; }

  // The list query's three parts.
  static QString SelectText();
  QString WhereText() const;
  static QString OrderText();

  // root\ALARM|AVI_ALR\mm_yyyy\<terminal>_<camera>_ddMMyy_hhnnsszzz with
  // ".jpg" for a picture; a clip gets ".avi" when that file exists, else
  // no extension (the platform's own clip format).
  static QString BuildFilePath(const QString& root, int dataType, const QString& terminal,
                               int camera, const QDateTime& camTime);
  // True only when nothing exists at the path; a file that is there but
  // cannot be read now, a folder, a pipe or a device is not missing.
  static bool FileMissing(const QString& windowsPath);

  // The available files of the alarm of fdId in camera-time order; paths
  // not yet known are built and stored. EConsoleError when a query fails.
  std::vector<TAlarmFile> GetAlarmFiles(int fdId);
  // The viewer of a file of its own type; nothing for other types or when
  // the viewer's place is unknown.
  std::optional<TViewerCall> ViewerFor(const QString& path, int dataType) const;
  bool OpenFile(const TAlarmFile& file, QString* error);
  // Opens the file fdId, or every file of its alarm; each file whose viewer
  // started is marked watched. The files opened; viewers that did not start
  // in *viewerFailures, marks that failed (text 190) in *markFailures.
  int Watch(int fdId, bool all, QStringList* viewerFailures = nullptr,
            QStringList* markFailures = nullptr);
  // The first file of an alarm of the object, or 0.
  int FirstFileOfAlarm(int faaId);
  bool SetWatched(int fdId, QString* error);
  bool SetCancelled(int fdId, QString* error);
  // Marks the object's vanished files missing; the rows changed.
  // EConsoleError when a query fails.
  int MarkMissingFiles();
  // The name of a status, or empty.
  QString StatusName(int dsId);
  // Text 893 with the object's name and terminal id.
  QString Caption();

 private:
  TdmBase& dm_;
  int acId_;
  TViewerStart start_;
};

// The launcher of the process stand-in: starts the program and reaps the
// viewers that have ended since.
bool StartViewer(const TViewerCall& call, QString* error);
