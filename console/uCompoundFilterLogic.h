#pragma once
// The rules of the compound-filter editor "fCompoundFilter": the filters
// (the list window's qRef over compound_filter) and, for the focused filter,
// one condition row per named cause in the in-memory table tCond. Posting a
// condition row writes, deletes or updates its compound_conditions row in
// one transaction, and is refused when that row is no longer in the table;
// deleting a filter deletes its conditions in the delete's transaction. Borrows the data module and the filters' data set; owns
// tCond. Questions go through the prompter. GUI thread.

#include <QString>
#include <memory>

#include "grid/DataSet.h"

class TdmBase;

class TCompoundFilterLogic {
 public:
  static constexpr const char* kSelect =
      "select cf_id,FilterName,FilterDelta,Comment from compound_filter";
  static constexpr const char* kOrderBy = "order by FilterName";
  // The limits of a condition, in the order they are written.
  static constexpr const char* kLimits[] = {"DownCount", "DownDuration", "SumDuration"};

  TCompoundFilterLogic(TdmBase& dm, platform::grid::DataSet& filters);
  TCompoundFilterLogic(const TCompoundFilterLogic&) = delete;
  TCompoundFilterLogic& operator=(const TCompoundFilterLogic&) = delete;

  // Chains the filter rules to the events the list window set: a null
  // FilterDelta posts as 0, a post or delete sets the changed flag, and a
  // filter's conditions are deleted before it, inside its delete's
  // transaction, after a condition being edited is written in it too.
  // Call once, after the list window hooked the data set.
  void HookFilters();

  platform::grid::DataSet& tCond() { return *tCond_; }
  // The filter whose conditions tCond holds (0: none yet).
  int ConditionsFilter() const { return cf_; }
  // The focused filter as stored (0 while it has no key).
  int FocusedFilter() const;
  // Conditions may be edited: the filters browse and the focused filter
  // is stored and is the one tCond holds.
  bool ConditionsEditable() const;

  // Loads tCond for the focused filter when the filters browse and it is
  // not the one loaded or the filters were read again; a pending condition
  // edit is posted first. False with error when that post or the load fails.
  bool ReloadConditions(QString* error = nullptr);

  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }

  // The duration button of a field (FilterDelta of the filters, or a
  // condition's DownDuration or SumDuration): asks for "dd hh:mm:ss" and
  // puts the days into the field. False when cancelled or not taken.
  bool AskDuration(const QString& field, QString* error = nullptr);

  // Statements run on compound_conditions since the editor was made.
  int Statements() const { return statements_; }

 private:
  // The filters browse and tCond holds a stored filter's conditions.
  bool conditionsWritable() const;
  bool postCondition(QString& error);
  void writeCondition();
  void deleteConditions(int cf_id);
  bool loadConditions(int cf_id, QString* error);

  TdmBase& dm_;
  platform::grid::DataSet& filters_;
  std::unique_ptr<platform::grid::DataSet> tCond_;
  int cf_ = -1;
  int filtersRead_ = -1;  // the filters' generation the conditions were read with
  bool changed_ = false;
  int statements_ = 0;
};
