#pragma once
// fRequest: the objects window. The monitored objects of atm_list with
// their reference data, filtered by their working period, and below them
// (an area this system keeps hidden) the service requests with their
// failure row, comment and operator log, the request-file and export
// buttons. Other windows reach it by name through the main window and
// send it TCmdReqSearch; the main window posts it 0x5F5 after the object
// list changed. Its rules are TRequestLogic's. Owned by the form factory;
// closing hides it. GUI thread.

#include <QVariant>
#include <memory>

#include "grid/BandedModel.h"
#include "uAppData.h"
#include "uRef.h"
#include "uRequestLogic.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TfrDateFilter;

class TfRequest : public TfRef {
 public:
  static constexpr int kMsgRequestCmd = 0x410;
  static constexpr int kPollMs = 60000;
  static constexpr int kSynchMs = 300;

  explicit TfRequest(TdmBase& dm, QWidget* parent = nullptr);
  ~TfRequest() override;

  void CmdExec(TCmd& cmd) override;
  void LoadParams() override;
  void PrepareView() override;
  void Localize() override;
  void StdEventViewDblClick(platform::grid::BandedView* view) override;
  bool StdEventViewKeyDown(platform::grid::BandedView* view, int key,
                           Qt::KeyboardModifiers mods) override;
  bool NavigatorAction(platform::grid::Navigator::Button b) override;

  void SetObjectFilter(int kind, const QString& caption);
  bool LocateObject(int acId);
  void RequestsChanged(bool force);
  void LoadRequests();
  void NewRequest();
  void CancelRequest();
  bool WriteRequestFile(bool cancelled);
  bool ExportObjectList();
  // The change poll's tick.
  void PollRequests();
  // The comment memo's text into the focused request (when it changed);
  // true when posted.
  bool PostComment();

  TRequestLogic& requests() { return *requests_; }
  platform::grid::BandedModel& gvItemsModel() { return mItems_; }
  platform::grid::BandedView* gvItems() const { return gvItems_; }
  platform::grid::Navigator* nvItems() const { return nvItems_; }
  QCheckBox* cbAll() const { return cbAll_; }
  QCheckBox* cbOpenOnly() const { return cbOpenOnly_; }
  QPlainTextEdit* mComment() const { return mComment_; }
  QMenu* pmFilter() const { return pmFilter_; }
  QTimer* tmReq() const { return tmReq_; }
  QTimer* tmSynchReq() const { return tmSynchReq_; }
  bool KavrelPresent() const { return kavrelPresent_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The requests too, and a comment typed and not yet posted.
  std::vector<platform::grid::DataSet*> WatchedDataSets() override;
  bool TypingElsewhere() override;

 private:
  void buildRequestUi();
  void buildFilter();
  void designObjectColumns();
  void designRequestColumns();
  void hookDataSets();
  void hookRequestEditors();
  void showOperatorActions(QObject* editor, bool choosable);
  // The object list read again at its row (a pending edit posted), and
  // the requests with it: the operator's refresh.
  void refreshObjects();
  // The same asked by a message or the poll: it waits for what the
  // operator is typing or changing (RereadWhenSettled).
  void refreshObjectsUnasked();
  void SearchRequest(TCmdReqSearch& cmd);
  bool locateRequest(const QVariant& arId);
  void focusLastRequest();
  QVariant focusedAcId();
  bool isActiveForm() const;
  void showComment();
  void deleteRequest();
  // Delete on an editable lookup cell empties it and posts the row; false
  // for any other cell.
  bool clearLookUpCell(platform::grid::BandedView* view);

  std::unique_ptr<TRequestLogic> requests_;
  platform::grid::BandedModel mItems_;
  platform::grid::BandedModel mFailOpn_;
  platform::grid::BandedModel mOprLog_;
  platform::grid::BandedView* gvItems_ = nullptr;
  platform::grid::BandedView* gvFailOpn_ = nullptr;
  platform::grid::BandedView* gvOprLog_ = nullptr;
  platform::grid::Navigator* nvItems_ = nullptr;
  QPlainTextEdit* mComment_ = nullptr;
  QLabel* plItemsLeft_ = nullptr;
  QCheckBox* cbAll_ = nullptr;
  QCheckBox* cbOpenOnly_ = nullptr;
  QPushButton* btSendFile_ = nullptr;
  QPushButton* btExportATMList_ = nullptr;
  QPushButton* btFilter_ = nullptr;
  QMenu* pmFilter_ = nullptr;
  TfrDateFilter* frDateFlr_ = nullptr;
  QTimer* tmReq_ = nullptr;
  QTimer* tmSynchReq_ = nullptr;
  QTimer* tmSynchLog_ = nullptr;
  QVariant refocus_;  // the request to stand on after the next load
  bool kavrelPresent_ = true;
  int itemsBand_ = 0;
  int itemsFixedBand_ = 0;
  int logBand_ = 0;
};

// Registers "fRequest" with the form factory.
void RegisterRequestForm(TdmBase& dm);
