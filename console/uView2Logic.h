#pragma once
// The control panel's data: one TATMParam per monitored object, rebuilt by
// LoadObj from the database through the panel's temporary table on the main
// connection, with the count caption, the time of the data and its picture,
// the timeline palette and the failure filter. The panel window TfView2 owns
// one TView2Logic for its life, sets the toolbar state on it, calls Init at
// creation and UpdateView for every reload, and paints what it exposes.
// GUI thread only.

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "uCell.h"
#include "uFilter.h"

class TdmBase;

// One tile. A cause slot or category value above 0 is an active alarm, below
// 0 an alarm that the operator has answered; its absolute value is a
// failure-cause id (fail_cause.fc_id, or the smallest fail_atm_alarm.fc_id).
struct TATMParam {
  qint32 AcId = 0;
  QString ObjectName;
  qint32 Cause1 = 0, Cause2 = 0, Cause20 = 0, Cause3 = 0, Cause4 = 0, Cause21 = 0, Cause5 = 0,
         Cause6 = 0;
  qint32 IsSensor = 0, TermWrn = 0, UPS = 0, UPSFail = 0, Hdwr = 0, SKD = 0, OPS = 0, Sensors = 0;
  bool Marked = false;
  qint32 HasToWatch = 0;

  // The slot of cause cId (1 to 6, 20, 21), or nullptr for other causes.
  qint32* CauseSlot(int cId);
};

class TView2Logic {
 public:
  enum class TLoad { Loaded, NotConnected, Failed };

  explicit TView2Logic(TdmBase& dm);
  ~TView2Logic();
  TView2Logic(const TView2Logic&) = delete;
  TView2Logic& operator=(const TView2Logic&) = delete;

  // The panel's creation: the palette from `causes`, then the first load.
  // A failure is logged and leaves the palette empty.
  void Init(const QImage& cleanTimePicture = QImage());
  // Rebuilds the temporary table and the tiles. A load that fails keeps the
  // state of the last complete one (tiles, captions, time, the table) and
  // logs the failure with text 190.
  TLoad LoadObj();
  // The reload every other window asks for; true when the highest tile index
  // changed, so the grid must be laid out anew rather than only repainted.
  bool UpdateView();

  // The toolbar: tbIgnore down shows only the ignored objects, btFilter down
  // applies the chosen filter.
  void SetShowIgnored(bool on) { showIgnored_ = on; }
  void SetFilterOn(bool on) { filterOn_ = on; }
  bool ShowIgnored() const { return showIgnored_; }
  bool FilterOn() const { return filterOn_; }
  int LastFilterIndex = -1;
  int LastDurationIndex = 0;

  const std::vector<TATMParam>& Tiles() const { return tiles_; }
  // The operator's mark; it follows the object across reloads.
  void SetMarked(int index, bool marked);
  const QString& TempTable() const { return tempTable_; }
  QDateTime DisplayTime() const { return displayTime_; }
  // Text 197 with the time of the data, as drawn on the time picture.
  const QString& TimeText() const { return timeText_; }
  const QImage& TimePicture() const { return timePicture_; }
  // Text 103: tiles shown of the objects counted.
  const QString& CountCaption() const { return countCaption_; }
  const TCellPrm& CellPrm() const { return cellPrm_; }
  TFilter& Filter() { return *filter_; }
  // Statements run since creation (the filter's included).
  int Statements() const { return statements_ + filter_->Statements(); }

  // Text 197 with t in the interface's language.
  static QString TimeTextOf(const QDateTime& t);
  // The point size (10, or smaller until it fits) at which text fits into
  // a picture `width` pixels wide after its left margin.
  static int TimeFontSize(const QFont& base, const QString& text, int width);
  // The clean picture with text drawn on it.
  static QImage DrawTimePicture(const QImage& clean, const QString& text);

  // The statements that make what a session's loads need: the table and
  // the functions that read the tiles and their cause slots and fill the
  // table from them.
  static QString SessionObjectsSql(const QString& tempTable);
  // The statement that fills the table as a load leaves it before the
  // filter runs (reset, categories set, tiles numbered in name order) and
  // gives back each tile: ac_id, name, id and what it shows, as the
  // comma-separated categories and files to watch, or null when nothing;
  // then, without an id, the comma-separated cause slots of each object
  // that has any. Alarms count as answered lately when closed after since.
  // Its first row holds the time of the data (sys_constant.LastLoad, and
  // its text); the table is filled only when that is `shown`, the text of
  // the time that since was worked out from (null: none), or `anyway`.
  static QString FillTableSql(const QString& tempTable, bool showIgnored, const QString& shown,
                              const QDateTime& since, bool anyway);

 private:
  struct TState;
  using TileMarks = QSet<qint32>;
  void Load(TState& next);
  TileMarks Marks() const;
  // Whether this session has the table and the functions of the load.
  bool SessionReady();
  // Tile id of next from one row of the fill.
  static void SetTile(TState& next, const TileMarks& marks, int id, qint32 acId,
                      const QString& name, const QVariant& lit);
  // The fields from text, their comma-separated values.
  static void SetValues(const QString& text, qint32* const* values, size_t count);
  void LoadCellPrm();
  void Exec(const QString& sql);
  void Open(class QSqlQuery& query, const QString& sql);
  QString T() const;

  TdmBase& dm_;
  QString tempTable_;
  std::unique_ptr<TFilter> filter_;
  TCellPrm cellPrm_;
  QImage cleanTimePicture_;
  QImage timePicture_;
  QDateTime displayTime_;
  QString timeText_;
  QString countCaption_;
  std::vector<TATMParam> tiles_;
  bool showIgnored_ = false;
  bool filterOn_ = false;
  bool sessionReady_ = false;  // known to have them
  // The time of the data the last load found, as its text (null: none).
  QString loadTimeText_;
  QDateTime loadTime_;
  int statements_ = 0;
};
