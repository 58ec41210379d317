#pragma once
// fCompoundFilter: the compound-filter editor, a list window over
// compound_filter with a second grid below for the conditions of the
// focused filter (one row per named cause). The duration cells take
// "d hh:mm:ss" typed, or from their dialog on a double-click. Closing after
// any change tells every form that the filters changed (0x40E). Rules and
// SQL in TCompoundFilterLogic. Made by the form factory; closing hides it.
// GUI thread.

#include <memory>

#include "grid/BandedModel.h"
#include "uCompoundFilterLogic.h"
#include "uRef.h"

class QLabel;

class TfCompoundFilter : public TfRef {
 public:
  explicit TfCompoundFilter(TdmBase& dm, QWidget* parent = nullptr);
  ~TfCompoundFilter() override;

  void PrepareView() override;
  void Localize() override;
  void StdEventViewDblClick(platform::grid::BandedView* view) override;

  TCompoundFilterLogic& Logic() { return *logic_; }
  platform::grid::BandedView* gvCond() const { return gvCond_; }
  QWidget* plCond() const { return plCond_; }
  // How the last showing closed: kMrOk after a change, else kMrCancel.
  int ModalResult() const { return closeResult_; }
  bool PickEnding(int& result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void addFilterColumns();
  void buildConditions();
  void addConditionColumns();
  void condDblClick();
  void updateEnabled();
  // Posts a pending condition and takes the result; false when it failed.
  bool closeRules();

  std::unique_ptr<TCompoundFilterLogic> logic_;
  platform::grid::BandedModel condModel_;
  int condMainBand_ = 0;
  int condFixedBand_ = 0;
  QWidget* plCond_ = nullptr;
  QLabel* lbCond_ = nullptr;
  platform::grid::BandedView* gvCond_ = nullptr;
  std::unique_ptr<TLayoutStore> condStore_;
  bool condLayoutLoaded_ = false;
  int closeResult_ = 0;
};

void RegisterCompoundFilterForm(TdmBase& dm);
