#pragma once
// The rules of the reference-list window TfRef: its definition (title, the
// three SQL parts, column and lookup specifiers), the SQL it runs, the
// one-time start-up, the editing rules on its data set (read-only sets,
// required fields, audit lines, new GUID keys), the delete check, the
// unsaved-changes question, the column search and the inspector's rows.
// Owns the data set qRef and the grid's and inspector's models; the window
// borrows them. Questions go through the prompter; failures come back as
// results or as EConsoleError from the definition steps. GUI thread.

#include <QString>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "grid/BandedModel.h"
#include "grid/DataSet.h"
#include "grid/VerticalGridModel.h"

class TdmBase;

struct TColSpecifier {
  QString FieldName;
  QString Caption;
  bool Hidden = true;
  bool Editable = true;
  QString LookUp;
  QString LookUpField;
};

struct TLookUpSpecifier {
  QString Name;
  QString Captions;
  QString SQL;
  std::unique_ptr<platform::grid::DataSet> Query;
  QString EditorForm;
  // The first caption is empty: the key field is not listed.
  bool KeyHidden = false;
};

// What the window lends the rules: the audit line and the workplace, which
// travel to the main window as commands.
struct TRefHooks {
  std::function<void(const QString&)> WriteLog;
  std::function<int()> GetWorkPlaceID;
};

class TRefLogic {
 public:
  TRefLogic(TdmBase& dm, QString name, QString caption, bool readOnly);
  ~TRefLogic();
  TRefLogic(const TRefLogic&) = delete;
  TRefLogic& operator=(const TRefLogic&) = delete;

  // Cuts the text up to the first separator off text (no trimming).
  static QString NextToken(QString& text, QChar separator);
  // EConsoleError 794 for a lookup that is not defined.
  void AddColSpecifier(const QString& specifier);
  // EConsoleError 791 with 792 or 793.
  void AddLookUpSpecifier(const QString& specifier, const QString& editorForm = QString());
  int IndexOfLookUp(const QString& name) const;
  const std::vector<TColSpecifier>& ColSpecifiers() const { return cols_; }
  const std::vector<TLookUpSpecifier>& LookUps() const { return lookUps_; }

  QString Select, Where, OrderBy;
  bool BuildColumns = true;
  // The start-up opens qRef (a descendant that fills its tables first opens
  // it itself).
  bool OpenOnInit = true;
  // The extra condition asked on every GetSQL (descendants narrow the rows).
  std::function<QString()> GetExtWhere;
  QString GetSQL() const;

  // The start-up: the SQL, qRef, the lookups, the columns and the key. A
  // qRef that cannot be opened leaves openError (text 211) and goes on; a
  // lookup that cannot be opened gives false with text 194.
  bool Init(QString* openError, QString* lookUpError);
  bool InitPending() const { return initPending_; }
  // Rebuilds the SQL and opens qRef again. False with text 211. Whenever
  // qRef opens after a first open that failed, the columns are built.
  bool Reopen(QString* error);

  platform::grid::DataSet& qRef() { return *qRef_; }
  platform::grid::BandedModel& gv() { return gv_; }
  platform::grid::VerticalGridModel& vg() { return vg_; }
  int MainBand() const { return mainBand_; }
  int FixedBand() const { return fixedBand_; }
  const QString& KeyField() const { return keyField_; }
  // Field name and caption, in order, without duplicates (any case).
  const std::vector<std::pair<QString, QString>>& RequiredFields() const { return required_; }
  // The window's caption, in the unsaved-changes question and the audit
  // lines; the window keeps it to the title it shows.
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  void SetHooks(TRefHooks hooks) { hooks_ = std::move(hooks); }

  // Read-only datasets; an empty name means qRef.
  bool SetReadOnly(bool value, const QString& dataSetName);
  bool IsReadOnly(const QString& dataSetName) const;
  bool FormReadOnly() const { return readOnly_; }
  // Flag 1 of state is read-only; true when state did not change.
  bool SetInitState(int& state);

  // The editing rules on a dataset (qRef's are hooked at construction).
  void HookDataSet(platform::grid::DataSet& ds);
  // Text 804 with the caption of the first required field left empty;
  // read-only fields are passed over. Empty when all are filled.
  QString CheckRequired(const platform::grid::DataSet& ds) const;

  // Whether table still uses any of the selected rows (the focused one
  // when none is selected). False with error when the check cannot run.
  bool IsReferenced(const QString& table, QString* error = nullptr);

  // Deletes the selected rows (the current one when none is selected) by
  // their keys, in one transaction: a failure gives the server's text and
  // every row stays. An insert or edit open on another row is asked about
  // first (805): Yes posts it (a failed post stops the delete with its
  // text), No drops it, Cancel stops the delete (false, no text); one of
  // the rows that go, or one with nothing changed, is dropped unasked.
  // Without arguments: qRef's rows in the main view.
  bool DeleteSelected(QString* error = nullptr);
  bool DeleteSelected(const platform::grid::BandedModel& view, platform::grid::DataSet& ds,
                      QString* error = nullptr);
  // Asks whether the rows DeleteSelected would take may go, as the grid
  // asks (one row, or all selected ones); false on No or with no row.
  static bool AskDelete(const platform::grid::BandedModel& view,
                        const platform::grid::DataSet& ds);

  bool IsBrowse() const { return qRef_->isBrowse(); }
  // Posts or cancels; the result is IsBrowse. A failed post leaves error.
  bool EndEdit(bool post, QString* error = nullptr);
  // Asks about unsaved changes (805, 806); the result is IsBrowse. A record
  // with nothing changed is cancelled unasked; on Yes takeTyped (when
  // given) takes what is typed first, and its refusal ends it there.
  bool CheckSaved(QString* error = nullptr, const std::function<bool()>& takeTyped = nullptr) {
    return CheckSaved(*qRef_, error, takeTyped);
  }
  // The same over another data set of the window: the result is whether it
  // is in browse.
  bool CheckSaved(platform::grid::DataSet& ds, QString* error = nullptr,
                  const std::function<bool()>& takeTyped = nullptr);

  // Search in the focused column of view from the row after focusedRow,
  // wrapping once; the row found, or -1.
  static int FindRow(const platform::grid::BandedModel& view, int column, const QString& text);
  // The search of a view: asks for the text when asked to or when there is
  // none yet; tells the operator what it did not find. Found: the row is
  // focused and alone selected.
  bool Search(platform::grid::BandedModel& view, int column, bool ask);
  QString SearchText;
  bool LastFindOK = false;

  // Lookups. The list of a lookup column: the lookup's query, its field 0
  // as the key, the other fields (field 0 too unless hidden) listed, and the
  // listed field named lookUpField (any case; else the first) shown.
  // EConsoleError 795 for a lookup that is not defined.
  std::shared_ptr<platform::grid::LookupList> MakeLookUpList(const QString& lookUpName,
                                                             const QString& lookUpField) const;
  platform::grid::DataSet& LookUpDataSource(const QString& name) const;
  // Asked when a lookup editor drops down, with the lookup's index; true
  // when it picked the value itself (the window's modal pick).
  std::function<bool(QObject* editor, int lookUp)> LookUpDropDown;
  // Reads the named lookups again, then dataSet (when given and open) at
  // the row it stood on; false with the first failure (the rest still run).
  // EConsoleError 795 for a name that is not defined.
  bool RefreshLookUps(platform::grid::DataSet* dataSet, const QStringList& lookUpNames,
                      QString* error = nullptr);
  // qRef's refresh: every lookup first, then qRef at its row.
  bool RefreshAll(QString* error = nullptr);

  // The pick. Locate: the row whose field (the key fields when empty)
  // holds key, texts without regard to case; found: focused and alone
  // selected.
  bool Locate(const QVariant& key, const QString& fieldName);
  // After a modal pick closed with OK: the key of each selected row in the
  // order they were selected (the focused row when none is); empty
  // otherwise.
  QVariantList GetSelectedKeys(bool pickedOk);
  // One list per selected row with one value per requested field (an
  // empty name means the key; a name without a column leaves its place
  // invalid).
  QList<QVariantList> GetSelectedFields(bool pickedOk, const QStringList& fieldNames);

  // The inspector's rows from a grid's columns (tags -1 and -4 always
  // shown, -2 and -3 never, others as the column); nothing when rows exist
  // and rebuild is false.
  static void BuildInspector(const platform::grid::BandedModel& view,
                             platform::grid::VerticalGridModel& inspector, bool rebuild);

 private:
  void buildColumns();
  bool openLookUps(QString* error);
  std::vector<int> pickedRecords(bool pickedOk);
  void fillList(platform::grid::LookupList& list, int lookUp, const QString& lookUpField) const;
  void refillLists();
  void writeLog(const QString& text) const;
  // An insert or edit open as a delete begins: dropped where its row goes
  // (going), else asked about; false stops the delete.
  bool settleBeforeDelete(platform::grid::DataSet& ds, bool going, QString* error);

  TdmBase& dm_;
  QString name_;
  QString caption_;
  bool readOnly_;
  bool initPending_ = true;
  bool columnsBuilt_ = false;
  bool inInit_ = false;
  std::vector<TColSpecifier> cols_;
  std::vector<TLookUpSpecifier> lookUps_;
  std::unique_ptr<platform::grid::DataSet> qRef_;
  platform::grid::BandedModel gv_;
  platform::grid::VerticalGridModel vg_;
  int mainBand_ = 0;
  int fixedBand_ = 0;
  QString keyField_;
  std::vector<std::pair<QString, QString>> required_;
  std::set<QString> readOnlyList_;
  TRefHooks hooks_;
  // The lists handed out, filled again whenever their lookups open.
  struct TMadeList {
    std::weak_ptr<platform::grid::LookupList> list;
    int lookUp;
    QString field;
  };
  mutable std::vector<TMadeList> lists_;
};
