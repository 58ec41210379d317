#include "uGridTexts.h"

#include <QList>
#include <iterator>
#include <utility>

#include "grid/Messages.h"
#include "ui18n.h"

namespace {

using enum TGridText;

constexpr std::array<TGridTextEntry, kGridTextCount> kGridTexts = {{
    {HeaderSortAscending, 533, "Sort Ascending"},
    {HeaderSortDescending, 534, "Sort Descending"},
    {HeaderClearSorting, 535, "Clear Sorting"},
    {HeaderGroupByField, 536, "Group By This Field"},
    {HeaderRemoveFromGrouping, 537, "Remove from grouping"},
    {HeaderGroupByBox, 538, "Group By Box"},
    {HeaderAlignment, 539, "Alignment"},
    {HeaderAlignLeft, 540, "Align Left"},
    {HeaderAlignRight, 541, "Align Right"},
    {HeaderAlignCenter, 542, "Align Center"},
    {HeaderRemoveColumn, 543, "Remove This Column"},
    {HeaderFieldChooser, 544, "Field Chooser"},
    {HeaderBestFit, 545, "Best Fit"},
    {HeaderBestFitAll, 546, "Best Fit (all columns)"},
    {HeaderFooter, 547, "Footer"},
    {HeaderGroupFooters, 548, "Group Footers"},
    {SummarySum, 549, "Sum"},
    {SummaryCount, 552, "Count"},
    {SummaryAverage, 553, "Average"},
    {SummaryNone, 554, "None"},
    {BuilderAnd, 555, "AND"},
    {BuilderOr, 556, "OR"},
    {BuilderNotAnd, 557, "NOT AND"},
    {BuilderNotOr, 558, "NOT OR"},
    {BuilderFilter, 559, "Filter"},
    {BuilderAddCondition, 560, "Add &Condition"},
    {BuilderAddGroup, 561, "Add &Group"},
    {BuilderRemoveRow, 562, "&Remove Row"},
    {BuilderClearAll, 563, "Clear &All"},
    {BuilderAddConditionHint, 564, "press the button to add a new condition"},
    {BuilderGroupHint, 565, "applies to the following conditions"},
    {BuilderRoot, 566, "<root>"},
    {BuilderEmpty, 567, "<empty>"},
    {BuilderCannotBuild, 568, "Can't build filter from source"},
    {CustomFilterCaption, 569, "Custom Filter"},
    {CustomFilterInvalidValue, 570, "Invalid value"},
    {CustomFilterUse, 571, "Use"},
    {CustomFilterSingleChar, 572, "to represent any single character"},
    {CustomFilterAnyChars, 573, "to represent any series of characters"},
    {CustomFilterAnd, 555, "AND"},
    {CustomFilterOr, 556, "OR"},
    {CustomFilterShowRows, 574, "Show rows where:"},
    {BuilderDialogCaption, 575, "Filter builder"},
    {BuilderDialogOpenHint, 576, "Open an existing filter"},
    {BuilderDialogSaveHint, 577, "Save the active filter to file"},
    {BuilderDialogSaveAs, 578, "&Save As..."},
    {BuilderDialogOpen, 579, "&Open..."},
    {BuilderDialogApply, 580, "&Apply"},
    {BuilderDialogOk, 581, "OK"},
    {BuilderDialogCancel, 582, "Cancel"},
    {BuilderDialogFileExt, 583, "flt"},
    {BuilderDialogFileFilter, 584, "Filters (*.flt)|*.flt"},
    {OperatorEquals, 585, "equals"},
    {OperatorNotEquals, 586, "does not equal"},
    {OperatorLess, 587, "is less than"},
    {OperatorLessEqual, 588, "is less than or equal to"},
    {OperatorGreater, 589, "is greater than"},
    {OperatorGreaterEqual, 590, "is greater than or equal to"},
    {OperatorLike, 591, "like"},
    {OperatorNotLike, 592, "not like"},
    {OperatorBetween, 593, "between"},
    {OperatorNotBetween, 594, "not between"},
    {OperatorIn, 595, "in"},
    {OperatorNotIn, 596, "not in"},
    {OperatorYesterday, 597, "is yesterday"},
    {OperatorToday, 598, "is today"},
    {OperatorTomorrow, 599, "is tomorrow"},
    {OperatorLastWeek, 600, "is last week"},
    {OperatorLastMonth, 601, "is last month"},
    {OperatorLastYear, 602, "is last year"},
    {OperatorThisWeek, 603, "is this week"},
    {OperatorThisMonth, 604, "is this month"},
    {OperatorThisYear, 605, "is this year"},
    {OperatorNextWeek, 606, "is next week"},
    {OperatorNextMonth, 607, "is next month"},
    {OperatorNextYear, 608, "is next year"},
    {FilterAnd, 609, "and"},
    {FilterOr, 610, "or"},
    {FilterNot, 611, "not"},
    {FilterBlank, 612, "blank"},
    {OperatorBlank, 612, "is blank"},
    {OperatorNotBlank, 613, "is not blank"},
    {OperatorBeginsWith, 614, "begins with"},
    {OperatorNotBeginsWith, 615, "does not begin with"},
    {OperatorEndsWith, 616, "ends with"},
    {OperatorNotEndsWith, 641, "does not end with"},
    {OperatorContains, 617, "contains"},
    {OperatorNotContains, 618, "does not contain"},
    {FilterBoxAll, 619, "(All)"},
    {FilterBoxCustom, 620, "(Custom...)"},
    {FilterBoxBlanks, 621, "(Blanks)"},
    {FilterBoxNonBlanks, 622, "(NonBlanks)"},
    {NavigatorFirst, 623, "First record"},
    {NavigatorPrior, 624, "Prior record"},
    {NavigatorPriorPage, 625, "Prior page"},
    {NavigatorNext, 626, "Next record"},
    {NavigatorNextPage, 627, "Next page"},
    {NavigatorLast, 628, "Last record"},
    {NavigatorInsert, 629, "Insert record"},
    {NavigatorDelete, 630, "Delete record"},
    {NavigatorEdit, 631, "Edit record"},
    {NavigatorPost, 632, "Post edit"},
    {NavigatorCancel, 633, "Cancel edit"},
    {NavigatorRefresh, 634, "Refresh data"},
    {NavigatorSaveBookmark, 635, "Save Bookmark"},
    {NavigatorGotoBookmark, 636, "Goto Bookmark"},
    {NavigatorFilter, 637, "Filter data"},
    {NavigatorDeleteQuestion, 638, "Delete record?"},
    {GridRecursiveLevels, 639, "You cannot create recursive levels"},
    {GridNoData, 639, "<No data to display>"},
    {GridConfirmCaption, 640, "Confirm"},
    {GridDeleteQuestion, 638, "Delete record?"},
    {GridDeleteSelectedQuestion, 642, "Delete all selected records?"},
    {GridNewItemRow, 643, "Click here to add a new row"},
    {GridFilterEmpty, 644, "<Filter is Empty>"},
    {GridCustomizationCaption, 645, "Customization"},
    {GridColumnsTab, 646, "Columns"},
    {GridGroupByBoxHint, 647, "Drag a column header here to group by that column"},
    {GridCustomize, 648, "Customize..."},
    {GridBandsTab, 649, "Bands"},
    {ExportImportError, 650, "Import error"},
    {ExportCannotCreateFile, 651, "Can't create the export output file"},
    {EditDateConvertError, 652, "Could not convert to date"},
    {EditRepositoryItem, 653, "The repository item is not acceptable"},
    {EditNumericConvertError, 654, "Could not convert to numeric value"},
    {EditCircularReference, 655, "Circular referencing is not allowed"},
    {EditPostError, 656, "An error occured during posting edit value"},
    {EditTimeConvertError, 657, "Could not convert to time"},
    {EditInvalidInput, 658, "Invalid input value. Use escape key to abandon changes"},
    {EditOutOfBounds, 659, "Value out of bounds"},
    {EditMenuCancel, 660, "&Cancel"},
    {EditMenuClose, 661, "&Close"},
    {EditMenuCut, 662, "Cu&t"},
    {EditMenuCopy, 663, "&Copy"},
    {EditMenuPaste, 664, "&Paste"},
    {EditMenuDelete, 665, "&Delete"},
    {EditMenuLoad, 666, "&Load..."},
    {EditMenuSaveAs, 667, "Save &As..."},
    {DateClear, 668, "Clear"},
    {DateNow, 669, "Now"},
    {DateToday, 670, "Today"},
    {DateInvalid, 671, "Invalid Date"},
    {DateWordToday, 672, "today"},
    {DateWordYesterday, 673, "yesterday"},
    {DateWordTomorrow, 674, "tomorrow"},
    {DateSunday, 675, "Sunday"},
    {DateMonday, 676, "Monday"},
    {DateTuesday, 677, "Tuesday"},
    {DateWednesday, 678, "Wednesday"},
    {DateThursday, 679, "Thursday"},
    {DateFriday, 680, "Friday"},
    {DateSaturday, 681, "Saturday"},
    {DateFirst, 682, "first"},
    {DateSecond, 683, "second"},
    {DateThird, 684, "third"},
    {DateFourth, 685, "fourth"},
    {DateFifth, 686, "fifth"},
    {DateSixth, 687, "sixth"},
    {DateSeventh, 688, "seventh"},
    {DateBom, 689, "bom"},
    {DateEom, 690, "eom"},
    {DateWordNow, 691, "now"},
    {VGridError, 692, "Error"},
    {VGridIndexError, 693, "Index error"},
    {VGridCannotCreateRow, 694, "Can't create row"},
    {VGridCannotAssignRows, 695, "Can't assign rows"},
    {VGridDeleteQuestion, 696, "Delete record?"},
    {VGridConfirmCaption, 697, "Confirm"},
    {VGridOk, 581, "OK"},
    {VGridCancel, 698, "Cancel"},
    {VGridCustomize, 699, "Customize"},
    {VGridCategories, 700, "Categories"},
    {VGridDelete, 701, "&Delete"},
    {VGridNew, 702, "&New..."},
    {VGridRows, 703, "Rows"},
    {VGridNewCategory, 704, "New Category"},
    {VGridCategory, 705, "&Category:"},
}};

// The grid's own messages that reach the operator, with their text ids.
constexpr std::pair<platform::grid::Message, int> kGridMessages[] = {
    {platform::grid::Message::ConnectionNotOpen, 922},
    {platform::grid::Message::NoField, 923},
    {platform::grid::Message::NotEditing, 924},
    {platform::grid::Message::FieldReadOnly, 925},
    {platform::grid::Message::NoSuchRecord, 926},
    {platform::grid::Message::NotBrowse, 927},
    {platform::grid::Message::NoRecordToEdit, 928},
    {platform::grid::Message::NotOpen, 929},
    {platform::grid::Message::KeyFieldMissing, 930},
    {platform::grid::Message::NotWritable, 931},
    {platform::grid::Message::RowGone, 932},
    {platform::grid::Message::NoRecordToDelete, 933},
    {platform::grid::Message::NoData, 934},
    {platform::grid::Message::InvalidInput, 658},
};
static_assert(std::size(kGridMessages) == platform::grid::kMessageCount,
              "every grid message has its text");

constexpr bool keysFollowTheTable() {
  for (int i = 0; i < kGridTextCount; ++i)
    if (static_cast<int>(kGridTexts[i].key) != i) return false;
  return true;
}
static_assert(keysFollowTheTable(), "a grid text key must be its entry's position");

// Empty until LocalizeGridTexts; then one translation per entry.
QList<QString>& translatedGridTexts() {
  static QList<QString> texts;
  return texts;
}

}  // namespace

const std::array<TGridTextEntry, kGridTextCount>& GridTextTable() { return kGridTexts; }

void LocalizeGridTexts(const Ti18n& texts) {
  QList<QString> translated;
  translated.reserve(kGridTextCount);
  for (const TGridTextEntry& entry : kGridTexts) translated << texts.GetString(entry.id);
  translatedGridTexts() = std::move(translated);
  LocalizeGridMessages(texts);
}

void LocalizeGridMessages(const Ti18n& texts) {
  // The texts name their field or table with %s, the grid with %1.
  for (const auto& [message, id] : kGridMessages)
    platform::grid::setMessage(message, texts.GetString(id).replace("%s", "%1"));
}

QString GridText(TGridText key) {
  const auto index = static_cast<qsizetype>(key);
  const QList<QString>& translated = translatedGridTexts();
  if (index < translated.size()) return translated[index];
  return QString::fromUtf8(kGridTexts[static_cast<std::size_t>(index)].libraryText);
}
