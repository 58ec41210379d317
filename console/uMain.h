#pragma once
// The console's main window "fMain": a frameless MDI frame that does the
// start-up (FormCreate), carries the menus, starts the outside programs and
// saves the working windows' places at close. The program makes one and owns
// it; it borrows the data module. GUI thread.

#include <QMainWindow>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class TdmBase;
class TfConnectDlg;
class TfOptions;
class TStartup;

// Looks for a top-level window by its title. The default sees only this
// process's windows; the lookup between processes comes with the window bus.
class TWindowFinder {
 public:
  virtual ~TWindowFinder() = default;
  virtual bool TopLevelWindowExists(const QString& title) const;
};

class TfMain : public QMainWindow {
 public:
  // finder: borrowed; nullptr uses the default.
  explicit TfMain(TdmBase& dm, const TWindowFinder* finder = nullptr, QWidget* parent = nullptr);
  ~TfMain() override;

  // The start-up; false when it failed (after its message), and the
  // program then ends without a message loop.
  bool FormCreate();

  // Opens a window by its name, showing it when asked. The windows are not
  // built yet: logs and tells the operator so; nullptr.
  QWidget* OpenFormByName(const QString& name, bool show);

  bool StartFailed() const { return startFailed_; }
  bool FirstShow() const { return firstShow_; }
  bool QuitRequested() const { return quitRequested_; }
  void setQuitRequested(bool on) { quitRequested_ = on; }
  int DisplayId() const { return displayId_; }

  QMdiArea* mdiArea() const { return mdi_; }
  bool FormCloseQuery() const;
  void SaveWindowPositions();
  void RestoreWindowPositions();

  void miConnectClick();
  void miParamsClick();
  void aRepGenExecute();
  void aEventSearchExecute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void buildUi();
  void buildReferenceMenu(QMenu* menu);
  QAction* addItem(QMenu* menu, const char* name, const QString& caption);
  void addFormItem(QMenu* menu, const char* name, const QString& caption, const QString& form,
                   bool show = true);
  void FormShow();
  void FormClose();
  void runHostProgram(const QString& relative, int missingText);

  TdmBase& dm_;
  std::unique_ptr<TWindowFinder> ownFinder_;
  const TWindowFinder* finder_;
  bool startFailed_ = true;
  bool firstShow_ = true;
  bool quitRequested_ = false;
  int displayId_ = 0;

  QMdiArea* mdi_ = nullptr;
  TfConnectDlg* connectDlg_ = nullptr;
  std::unique_ptr<TStartup> startup_;
  std::unique_ptr<TfOptions> options_;
  QAction* aArcSearch = nullptr;
};
