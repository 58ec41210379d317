#pragma once
// fRef: the console's list window. One query shown in a banded grid with an
// inspector beside it, a navigator, the shared record editor, search and the
// command entry through which other windows ask it for work. The factory
// makes one per reference table; the working windows derive from it. The
// rules, the SQL and the data are TRefLogic's; this class builds widgets,
// routes keys and events and shows what the rules return. Owned by the form
// factory; closing hides it. GUI thread.

#include <QPointer>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "grid/Navigator.h"
#include "uCmd.h"
#include "uRefLogic.h"
#include "uStorer.h"

class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TdmBase;
class TfRefRcd;
namespace platform::grid {
class BandedView;
struct Column;
class DataSet;
struct InspectorRow;
class LookupCombo;
class VerticalGrid;
}  // namespace platform::grid

// One registered grid view with its inspector, splitter, button and title.
struct TStdEventSet {
  platform::grid::BandedView* View = nullptr;
  platform::grid::VerticalGrid* Inspector = nullptr;
  QSplitter* Splitter = nullptr;
  QToolButton* Button = nullptr;
  QLabel* Title = nullptr;
};

class TfRef : public QWidget, public TFormEntry {
 public:
  // The generic window over one table; EConsoleError (790, 791 to 794) for
  // a bad definition.
  TfRef(TdmBase& dm, const QString& name, const QString& title, const QString& select,
        const QString& where, const QString& orderBy, const QStringList& cols,
        const QStringList& lookUps, bool readOnly, QWidget* parent = nullptr);
  ~TfRef() override;

  void CmdExec(TCmd& cmd) override;
  virtual bool StdEventViewKeyDown(platform::grid::BandedView* view, int key,
                                   Qt::KeyboardModifiers mods);
  virtual void StdEventViewDblClick(platform::grid::BandedView* view);
  // A right click on the view's header or cells.
  virtual void StdEventViewMouseUp(platform::grid::BandedView* view, QObject* where,
                                   const QPoint& at);
  // The filter drop-down's list of a column: the focused row's value comes
  // right under the fixed entries.
  virtual void StdEventColumnGetFilterValues(platform::grid::BandedView* view, int column,
                                             QStringList& list);
  virtual void StdEventSplitterAfterClose(QSplitter* splitter);
  virtual void StdEventSplitterAfterOpen(QSplitter* splitter);
  virtual void StdEventSplitterMoved(QSplitter* splitter);
  virtual void StdEventViewBtnClick(QToolButton* button);
  virtual void StdEventGridEnter(platform::grid::BandedView* view);
  virtual void StdEventGridExit(platform::grid::BandedView* view);
  virtual void AddColSpecifier(const QString& specifier) { logic_->AddColSpecifier(specifier); }
  virtual int IndexOfLookUp(const QString& name) { return logic_->IndexOfLookUp(name); }
  virtual void Init();
  virtual QString GetSQL() { return logic_->GetSQL(); }
  virtual void AddLookUpSpecifier(const QString& specifier, const QString& editorForm) {
    logic_->AddLookUpSpecifier(specifier, editorForm);
  }
  virtual void Reopen();
  // The window's layout store in the user's registry, named after the form.
  // The main window serves no default layouts, so it starts without them.
  virtual void LoadParams();
  virtual void PrepareView();
  virtual QString GetExtWhere() { return QString(); }
  virtual bool IsBrowse() { return logic_->IsBrowse(); }
  virtual bool EndEdit(bool post);
  virtual bool CheckSaved();
  // Every open editor of the window closed, its value taken into the edit:
  // the grid's (dropped instead when gridTaken is false, as the close
  // does), the inspector's and the shared record editor's while it is open
  // for this window. What the operator's own steps do first; false (the
  // step stops, the box shown) while a text typed there is refused.
  bool TakeOpenEditors(bool gridTaken = true);
  // A re-read the operator did not ask for (a timer, a message): it runs
  // now when nothing is typed or being changed in the window (Settled),
  // else once that is so, and then once however often it was asked. It
  // never takes, posts or closes what the operator is typing.
  void RereadWhenSettled(std::function<void()> reread);
  // The window's data sets (WatchedDataSets) are in browse with no editor
  // open over them, and nothing else of the window is being typed.
  bool Settled();
  // CheckSaved (what is typed in the list's own data set among the
  // changes), then TakeOpenEditors for the rest: what a reopen asks first.
  bool CheckCellSaved();
  // The main window's close by the operator: CheckSaved, when anything is
  // typed or being changed in the window.
  bool ProgramCloseQuery() override;
  // A button of the window's navigator, after every open editor was taken:
  // true lets the navigator do what the button does, false means done here.
  virtual bool NavigatorAction(platform::grid::Navigator::Button b);
  virtual void ShowHelp() {}
  virtual void UserHook(int, int) {}
  virtual TfRefRcd* GetRecordForm();
  // The layout of a part as lines (load false) or from lines (load true);
  // true when anything was saved or applied.
  virtual bool StoreInspector(bool load, QStringList& lines);
  virtual bool StoreGrid(bool load, QStringList& lines);
  virtual bool StoreSplitter(bool load, QStringList& lines);
  virtual bool FindSubString(platform::grid::BandedView* view);
  virtual int GetWorkPlaceID();
  virtual void WriteLog(const QString& text);
  virtual QWidget* OpenForm(const QString& name, const QStringList& params1,
                            const QStringList& params2, bool show);
  virtual void Localize();
  virtual bool SetReadOnly(bool value, const QString& dataSetName);
  virtual bool IsReadOnly(const QString& dataSetName) { return logic_->IsReadOnly(dataSetName); }
  virtual bool SetInitState(int& state);

  // The pick other windows ask for: the window runs modally on the row
  // whose field (the key when empty) holds key, and reports kMrOk or
  // kMrCancel; the picked rows are then in SelectedKeys or SelectedFields.
  virtual int ShowModalLocate(const QVariant& key, const QString& fieldName);
  // Where the next pick centres itself on the screen, taken by that pick;
  // unset, the pick opens where the window (or its MDI child) stands.
  std::optional<QPoint> PickCentre;
  virtual bool Locate(const QVariant& key, const QString& fieldName);
  virtual int CmdModalLookUp(const QVariant& key);
  virtual int CmdModalLookUpExt(const QVariant& key, const QString& fieldName,
                                const QStringList& fieldNames);
  virtual QVariantList GetSelectedKeys();
  virtual QList<QVariantList> GetSelectedFields(const QStringList& fieldNames);
  // The pick through another window: opens it by name and asks it for a
  // pick on key; true when key was replaced. A refused command's text is shown.
  virtual bool ModalLookUp(const QString& formName, QVariant& key, const QString& fieldName);
  // A lookup editor drops down: a lookup with an editor form picks through
  // it (true: the list stays shut).
  virtual bool LookUpEditEvent(QObject* sender);
  // Picks a value for an editor through editorForm; true when written.
  virtual bool LookUpRef(QObject* sender, const QString& editorForm, bool readOnly,
                         const QString& fieldName);
  // Reads lookups and a data set again (the data set at its row).
  virtual void RefreshLookUps(platform::grid::DataSet* dataSet, const QStringList& lookUpNames);
  // Binds grid columns, inspector rows or free-standing lookup boxes to a
  // lookup (EConsoleError 795 for one not defined; 799 and 800 shown).
  struct TLookUpItem {
    platform::grid::Column* Column = nullptr;
    platform::grid::InspectorRow* Row = nullptr;
    platform::grid::LookupCombo* Combo = nullptr;
    QObject* Other = nullptr;  // anything else is refused (799)
    QString LookUpField;       // the listed field the item shows
  };
  void SetLookUpListSource(const std::vector<TLookUpItem>& items, const QString& lookUpName);
  // Every column of model whose "LookUp" property names a lookup gets its
  // list (for windows that design their columns themselves).
  void BindLookUpColumns(platform::grid::BandedModel& model);
  // The modal pick under way ends with this result (OK, Cancel, "leave");
  // false when none runs or the window's PickEnding keeps it running.
  bool PickRunning() const { return pickLoop_ != nullptr; }
  bool EndPick(int result);
  // A window's own rules for ending its pick, by any of its buttons or by
  // closing: may change the result; false keeps the pick running.
  virtual bool PickEnding(int& /*result*/) { return true; }
  QVariantList SelectedKeys;
  QList<QVariantList> SelectedFields;

  // The header menu's flags (TGridMenuFlag added up).
  virtual void SetupPopupMenu(int& flags);
  // The grid's export to a file the operator names, opened afterwards when
  // the operator wants: kind 0 HTML, 1 Excel, 2 XML, 3 text (EConsoleError
  // 788 for another).
  virtual void GridExport(platform::grid::BandedView* view, int kind);
  // The header menu of a registered view for one of its columns, built and
  // not shown; a right click on the header pops it up.
  QMenu* HeaderMenu(platform::grid::BandedView* view, int column);
  // The inspector's menu (pmVG): empty, so a right press on its row
  // headers shows nothing.
  QMenu* InspectorMenu();
  bool HasLayoutStore() const { return storer_ != nullptr; }
  // A section's default layout applied; false when there is none.
  bool LoadDefaultLayout(const QString& section);
  // Asks (question), saves the section as the default and tells how it
  // went (761, 762); the default goes to the main window to keep.
  bool AskSaveDefaultLayout(const QString& section, int question);

  // Registers a view with its inspector, splitter, button and title.
  void AttachStdEvents(platform::grid::BandedView* view, platform::grid::VerticalGrid* inspector,
                       QSplitter* splitter, QToolButton* button, QLabel* title);
  // The delete of a registered view (the main one when null): its own data
  // set's selected rows, asked first, and nothing where that data set is
  // read-only; refused with text 892 while atm_list uses a selected row of
  // qRef; a failure shows the server's text.
  bool DeleteRecords(platform::grid::BandedView* view = nullptr);
  bool InitPending() const { return logic_->InitPending(); }
  TRefLogic& logic() { return *logic_; }
  platform::grid::BandedView* gv() const { return gv_; }
  platform::grid::VerticalGrid* vg() const { return vg_; }
  platform::grid::Navigator* nvRef() const { return nvRef_; }
  QSplitter* spInspector() const { return spInspector_; }
  bool InspectorOpen() const;
  // The header menu's operation flags (1919 once the view is prepared).
  int MenuFlags() const { return menuFlags_; }
  // LoadParams gives the window its store; layouts are read at the end of
  // the start-up and written back when the window goes, unless the window
  // never started or its layouts could not be read.
  void SetLayoutStore(std::unique_ptr<TLayoutStore> store) { storer_ = std::move(store); }
  bool LayoutsLoaded() const { return layoutsLoaded_; }
  // Writes them back once; the destructor calls it, a descendant that
  // replaces a store procedure calls it from its own destructor.
  void SaveLayouts();
  // An extra grid of a descendant in its own section of the store, kept the
  // way the main grid is: read with the default as fallback (best fit when
  // neither applies), written back under the same rule as SaveLayouts.
  bool LoadGridSection(const QString& section, platform::grid::BandedView& view,
                       platform::grid::BandedModel& model);
  void SaveGridSection(const QString& section, platform::grid::BandedView& view,
                       platform::grid::BandedModel& model);

 protected:
  // For descendants, which design their grids themselves.
  TfRef(TdmBase& dm, const QString& name, QWidget* parent);
  // What a re-read the operator did not ask for waits for: the list's data
  // set and the record editor's while it is open for the window.
  virtual std::vector<platform::grid::DataSet*> WatchedDataSets();
  // Typed into a control of the window that no data set knows of yet.
  virtual bool TypingElsewhere() { return false; }
  // Runs the waiting re-read when the window has settled (a descendant's
  // own control was left).
  void RunPendingReread();
  TdmBase& dm() { return dm_; }
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 public:
  // The form's keys (Alt+1, F1, F3, F5, Ctrl+F), as a key-up.
  void keyCommand(int key, Qt::KeyboardModifiers mods);

 private:
  void buildUi();
  void buildTop();
  void bindModels();
  void openRecordEditor(const TStdEventSet& set);
  void setSplitterOpen(QSplitter* splitter, bool open);
  void updateRecordCount();
  // columnsOnly: the columns came after the start-up; the splitter stays.
  void loadLayouts(bool columnsOnly = false);
  bool layoutsWritable() const;
  void WMMsgFocusGrid();
  void WMMsgRestoreAfterLookUp(quintptr wParam);
  void btLeaveShowClick();
  void tmLeaveShowTimer();
  int runPick();
  bool storeSection(const QString& section, bool load, QStringList& lines);
  void popUpMenu(QMenu* menu, const QPoint& globalPos);
  void bindLookUpEditors();
  const TStdEventSet* setOf(const QObject* component) const;
  platform::grid::BandedView* currentView() const;
  void showError(const QString& text) const;

  TdmBase& dm_;
  std::unique_ptr<TRefLogic> logic_;
  std::vector<TStdEventSet> StdEventSets;
  QPointer<platform::grid::BandedView> searchView_;
  QLabel* plTopLeft_ = nullptr;
  QLabel* lbRefTitle_ = nullptr;
  QToolButton* btInspector_ = nullptr;
  platform::grid::Navigator* nvRef_ = nullptr;
  QSplitter* spInspector_ = nullptr;
  platform::grid::VerticalGrid* vg_ = nullptr;
  platform::grid::BandedView* gv_ = nullptr;
  QWidget* plBtm_ = nullptr;
  int recordCount_ = -1;
  int inspectorWidth_ = 500;
  int menuFlags_ = 0;
  std::unique_ptr<TLayoutStore> storer_;
  bool layoutsLoaded_ = false;
  bool layoutsRead_ = false;  // the start-up has read the layouts
  bool layoutsSaved_ = false;
  bool maximizedOnce_ = false;
  std::function<void()> pendingReread_;  // waits for the window to settle
  QVariant PendingKey;
  QString PendingField;
  bool pendingLocate_ = false;
  class QEventLoop* pickLoop_ = nullptr;  // the modal pick's loop while it runs
  int modalResult_ = 0;
  class QTimer* tmLeaveShow_ = nullptr;
  QString exportFileName_;  // the save dialog's last name
  QPointer<QMenu> popup_;    // the menu shown now
  QWidget* vgRowHeaders_ = nullptr;  // where the inspector's menu opens
  // The form's active control: the one the operator last used in it, which
  // its activation gives back (its grid before any); taken after the
  // operator's keys and clicks once the window has settled in front.
  QPointer<QWidget> activeControl_;
  bool focusSettled_ = false;
};

// Makes the generic list window over each built-in table.
void RegisterReferenceForms(TdmBase& dm);
