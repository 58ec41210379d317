#pragma once
// fShowDetails: the object card. A read-only list window over atm_list with
// every reference field, the video equipment and the archive and camera
// channels in bands of their own; tick lists beside the grid choose the
// shown columns of each band. Shown modally by the control panel and the
// history panel through ShowCard, which owns it while it is open. Its rules
// are TShowDetailsLogic's. GUI thread.

#include "uRef.h"
#include "uShowDetailsLogic.h"

class QEventLoop;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

class TfShowDetails : public TfRef {
 public:
  // The card over the objects of atm_list; owner may be none.
  explicit TfShowDetails(TdmBase& dm, QWidget* owner = nullptr);
  ~TfShowDetails() override;

  // Makes the card owned by owner, stands it on the object whose atm_list id
  // is objectId (0 or less: none, the first row), shows it modally and frees
  // it when it closes.
  static void ShowCard(TdmBase& dm, QWidget* owner, int objectId);

  int ObjectId = -1;

  void LoadParams() override;
  void PrepareView() override;
  void Localize() override;
  void StdEventViewDblClick(platform::grid::BandedView* view) override;
  // The list window's header menu without grouping and without the column
  // dialog: the card's tick lists choose its columns.
  void SetupPopupMenu(int& flags) override;

  QListWidget* cbVslFlds() const { return cbVslFlds_; }
  QListWidget* cbVslArc() const { return cbVslArc_; }
  QListWidget* cbVslCam() const { return cbVslCam_; }
  QTabWidget* pcVslFlds() const { return pcVslFlds_; }
  const TShowDetailsLogic::TBands& Bands() const { return bands_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  // The card chooses its columns with its tick lists only: F5 does not
  // open the column dialog.
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void buildCard();
  void fillTicks(QListWidget* list, int band);
  void tickChanged(QListWidget* list, QListWidgetItem* item);
  void restoreState();
  void saveState();

  TShowDetailsLogic::TBands bands_;
  QWidget* plInspector_ = nullptr;
  QWidget* plTopInpector_ = nullptr;
  QTabWidget* pcVslFlds_ = nullptr;
  QListWidget* cbVslFlds_ = nullptr;
  QListWidget* cbVslArc_ = nullptr;
  QListWidget* cbVslCam_ = nullptr;
  QSplitter* spTop_ = nullptr;
  QEventLoop* loop_ = nullptr;  // while ShowCard waits for the card
  bool filling_ = false;
  bool built_ = false;
};
