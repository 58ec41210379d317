#pragma once
// The rules of the control panel's tile menu without the window: the
// object's cameras from atm_list, the checks before live video and the
// viewer's argument vector, the video-link address of an object and the
// argument vector of an operator's command. Programs always start with an
// argument vector: a database value is one argument, never split or quoted
// into a command line. Owned by the panel. GUI thread (the data module's
// main connection).

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <vector>

#include "uUserCommands.h"
#include "uView2Logic.h"

class TdmBase;

namespace view2 {

// atm_list has the columns of 32 cameras; a larger count is cut to that.
inline constexpr int kMaxCameras = 32;
inline constexpr int kCameraWorks = 0;  // picture of il2
inline constexpr int kCameraDown = 12;  // picture of il2

// The column number of camera c (1-based): "cam"/"camid" followed by it.
int CameraColumn(int camera);

struct TCameraItem {
  int camera = 0;  // 1-based
  int camId = 0;   // 0: none on the video server
  QString caption;
  int picture = kCameraWorks;
};
// One item per camera of the object's atm_list row (CamCnt; none when NULL
// or 0, at most kMaxCameras).
std::vector<TCameraItem> CameraItems(const QSqlRecord& atm, const TATMParam& tile);

// What a choice of live video comes to: refused with a text to show (or
// silently), or the viewer's arguments (the program first, native).
struct TLiveVideo {
  bool start = false;
  QString error;  // shown in an error box when not empty
  QStringList argv;
};

struct TLiveSettings {
  bool archiveForbidden = false;
  bool warnBeforeLive = true;
  int cameraFps = 0;
  QString hostFolder;  // Windows form with a trailing "\"
};

// A command line for the log, each argument quoted as Windows would read it.
QString CommandLineText(const QStringList& argv);

}  // namespace view2

class TView2MenuLogic {
 public:
  explicit TView2MenuLogic(TdmBase& dm) : dm_(dm) {}

  // The object's atm_list row; false unless exactly one. EConsoleError when
  // the query fails.
  bool ObjectRow(int acId, QSqlRecord& row);
  // The RayName of the object's video link (ht_id 2); false unless exactly
  // one row. EConsoleError when the query fails.
  bool RayName(int acId, QString& rayName);

  // The checks in their order (archive forbidden, link down, the warning
  // through the prompter, the object, the camera id, the link, rs232, the
  // viewer's file), then the viewer's arguments.
  view2::TLiveVideo LiveVideo(const TATMParam& tile, int camera,
                              const view2::TLiveSettings& settings);

  // The address put for "<ip>": the video link's RayName, or 127.0.0.1 when
  // the object has none or only rs232.
  QString CommandAddress(int acId);
  // The program (Windows form) followed by the parameters split by the
  // Windows rules, with the first "<ip>" replaced inside its argument by
  // address; empty when the command has no program.
  static QStringList CommandArgv(const TUserCommand& command, const QString& address);

 private:
  TdmBase& dm_;
};
