#pragma once
// The console's main window "fMain": a frameless MDI frame that does the
// start-up (FormCreate), carries the menus, starts the outside programs and
// saves the working windows' places at close. The program makes one and owns
// it; it borrows the data module. GUI thread.

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "uCmd.h"
#include "uMainMessages.h"

class QAction;
class QMdiArea;
class QMenu;
class TdmBase;
class TfAbout;
class TfConnectDlg;
class TfOptions;
class TMainBus;
class TStartup;

namespace platform::windowbus {
struct Message;
}

// Top-level windows by title: this process's and those on the window bus.
class TWindowFinder {
 public:
  virtual ~TWindowFinder() = default;
  virtual bool TopLevelWindowExists(const QString& title) const;
  // Posts to the first such window; false when there is none.
  virtual bool PostToTopLevel(const QString& title, int msg, quintptr wParam, qintptr lParam) const;
};

// Whether the main window has accepted its close: the program is ending,
// and what asks until it is answered asks no more.
bool ProgramEnding();

class TfMain : public QMainWindow, public TFormEntry {
 public:
  // finder: borrowed; nullptr uses the default.
  explicit TfMain(TdmBase& dm, const TWindowFinder* finder = nullptr, QWidget* parent = nullptr);
  ~TfMain() override;

  // The start-up; false when it failed (after its message) or the window
  // was closed meanwhile (a shutdown message during a start-up box), and
  // the program then ends without a message loop.
  bool FormCreate();

  // Serves TCmdWriteLog and TCmdExecFn; nothing else.
  void CmdExec(TCmd& cmd) override;

  // The window by its name, found among the open forms or made by the
  // factory; shown (as an MDI child for a list window) when asked.
  // nullptr, after an error box, when there is no such window.
  QWidget* FindFormByName(const QString& name, bool show);

  // Removes the object with ac_id acId and all its rows.
  bool RemoveRec(int acId);
  // Asks every viewer the control panel started to close; does not wait.
  void CloseChildProcesses();

  // One window message, as the window procedure gets it. A sent 0xBD0 is
  // not heard: it is taken before dispatch only when posted.
  void WinMessage(int msg, quintptr wParam, qintptr lParam, bool posted);
  // WM_COPYDATA, codes 48 and 49; the bytes are copied out by the caller.
  void CopyData(std::uint64_t code, const QByteArray& bytes);

  bool StartFailed() const { return startFailed_; }
  void setStartFailed(bool on) { startFailed_ = on; }
  bool FirstShow() const { return firstShow_; }
  bool QuitRequested() const { return quitRequested_; }
  // The window has accepted a close.
  bool Closed() const { return closed_; }
  void setQuitRequested(bool on) { quitRequested_ = on; }
  int DisplayId() const { return messages_.DisplayId(); }
  // Whether other processes can find this window.
  bool OnWindowBus() const;
  // The caption, and the title other processes find the window by. A
  // maximised MDI child decorates the caption alone: peers look the console
  // up by this title whatever child it shows.
  void SetTitle(const QString& title);

  QMdiArea* mdiArea() const { return mdi_; }
  bool FormCloseQuery() const;
  void SaveWindowPositions();
  void RestoreWindowPositions();

  void miConnectClick();
  void miParamsClick();
  void miFiltersClick();
  void miAboutClick();
  void aView2Execute();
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
  // The operator's own close: each window with a change is asked as its
  // own close asks (the front one first); false once one keeps it, true
  // when a shutdown comes during a question.
  bool WindowsCloseQuery();
  void FormClose();
  void runHostProgram(const QString& relative, int missingText);
  std::int64_t BusMessage(const platform::windowbus::Message& m);
  void ApplyDisplaySettings(const QByteArray& bytes);
  void ObjectListChanged(qintptr wParam);

  TdmBase& dm_;
  std::unique_ptr<TWindowFinder> ownFinder_;
  const TWindowFinder* finder_;
  bool startFailed_ = true;
  bool firstShow_ = true;
  bool quitRequested_ = false;
  bool closed_ = false;
  bool askingWindows_ = false;  // the operator's close asks the windows
  TMainMessages messages_;
  std::unique_ptr<TMainBus> bus_;

  QMdiArea* mdi_ = nullptr;
  TfConnectDlg* connectDlg_ = nullptr;
  TfAbout* about_ = nullptr;  // made once, a child of the window
  std::unique_ptr<TStartup> startup_;
  std::unique_ptr<TfOptions> options_;
  QAction* aArcSearch = nullptr;
};
