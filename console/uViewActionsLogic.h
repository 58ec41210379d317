#pragma once
// The history panel's operations on the focused object besides the
// timeline: closing its open failure by hand once the loader has freed the
// database, the list of failures closed by hand, and the object's device
// history with the date × device table the database builds. The panel
// window TfView owns one for its life. SQL on the data module's main
// connection, values bound; database errors come back as EConsoleError or
// as a false result with the text. GUI thread only.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "uGridExport.h"

class TdmBase;
namespace platform::grid {
class DataSet;
class RecordSource;
}  // namespace platform::grid

// One row of the device table: the cube's field and the caption it shows.
struct TCubeRow {
  QString fieldName;
  QString caption;
};

class TViewActionsLogic {
 public:
  explicit TViewActionsLogic(TdmBase& dm);
  ~TViewActionsLogic();
  TViewActionsLogic(const TViewActionsLogic&) = delete;
  TViewActionsLogic& operator=(const TViewActionsLogic&) = delete;

  // -- closing by hand --
  enum class TForceClose { Closed, NoOpenFailure, TooEarly, Declined, Abandoned };
  // Asks (891) to close the object's open failure at closeTime; refuses
  // with 224 (none open) or 228 (something of it began at or after
  // closeTime). Then waits for BaseState 1 and, in one transaction, checks
  // again from the start (the database still free, the same failure still
  // open, the time still after every begin) before it closes. A failure
  // the loader closed meanwhile is not closed again (224). EConsoleError,
  // with nothing changed, when a statement fails.
  TForceClose ForceClose(int acId, const QDateTime& closeTime);
  // How the wait pauses between reads of BaseState (an event loop by default).
  std::function<void(int ms)> Pause;

  // -- failures closed by hand --
  static QString FailCloseSql(const QString& condition);
  // condition: the date frame's condition on the failure's begin, or empty.
  bool LoadFailClose(const QString& condition, QString* error);
  platform::grid::DataSet& qFailClose() { return *qFailClose_; }

  // -- device history --
  static QString DevSql(const QString& condition);
  // The object's values (condition on "date" may be empty); with cube, the
  // date × device table between the first and the last date of them, its
  // rows captioned by their devices.
  bool LoadDevHistory(int acId, const QString& condition, bool cube, QString* error);
  platform::grid::DataSet& qDev() { return *qDev_; }
  platform::grid::DataSet& qCube() { return *qCube_; }
  const std::vector<TCubeRow>& CubeRows() const { return cubeRows_; }
  // The range the cube was asked for: without values 1.0 (31.12.1899) and
  // 0 (30.12.1899).
  const QDateTime& CubeBegin() const { return cubeBegin_; }
  const QDateTime& CubeEnd() const { return cubeEnd_; }
  void CloseCube();
  // The device table as it shows: the date row as the header, then one
  // row per device.
  TExportTable CubeTable() const;
  // The text of a cube cell as the table shows it.
  QString CubeText(int row, int record) const;

  // The device-history row a device-table cell leads to: the current one
  // when its date and device already match, else the first row of that
  // date, then of that date and device; -1 when the date has no row.
  static int DevRowFor(const platform::grid::RecordSource& dev, int current,
                       const QString& dateText, const QString& device);
  static constexpr const char* kDateFormat = "dd.MM.yyyy hh:mm:ss";

 private:
  void readCube(int acId);

  TdmBase& dm_;
  std::unique_ptr<platform::grid::DataSet> qFailClose_, qDev_, qCube_;
  std::vector<TCubeRow> cubeRows_;
  QDateTime cubeBegin_, cubeEnd_;
};
