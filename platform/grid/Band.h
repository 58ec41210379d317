#pragma once
// The parts of a banded grid: bands (groups of columns under a caption) and
// columns with the properties the console's windows read and store. Plain
// data; the banded model keeps them consistent.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace platform::grid {

class RecordSource;

// Keys as the server compares them: numbers by value, texts without regard
// to case; a null matches nothing.
bool sameKey(const QVariant& a, const QVariant& b);

// The text of a value whose column or row has no rule of its own, alike in
// grid cells, lookup lists and inspector rows: empty for a null, dates
// day.month.year, times on a 24-hour clock to the second.
QString valueText(const QVariant& v);

// The list of a lookup editor: the records of a source (borrowed); the key
// field is what a cell stores, the listed fields what the list shows and
// listIndex, among them, the one the cell shows for its key.
struct LookupList {
  const RecordSource* source = nullptr;
  int keyField = 0;
  std::vector<int> listFields;
  int listIndex = 0;
  bool headers = false;  // the list shows the fields' captions
  QStringList captions;  // one per listed field
  // Asked when the editor drops down; true when it answered the pick itself
  // (the list then stays shut). The argument is the editor widget.
  std::function<bool(QObject* editor)> dropDown;
  // Told when the list that dropped down closes up again, after the pick
  // (if any) is taken. The argument is the editor widget, or nullptr when
  // the editor has closed meanwhile.
  std::function<void(QObject* editor)> closeUp;
  // Reads the source again; asked when an editor is given a key the list
  // does not hold yet. None: the list stays as it is.
  std::function<void()> requery;

  // The source's record that holds the key; -1.
  int recordOf(const QVariant& key) const;
  // The shown field's text for a key; empty when the key is not listed.
  QString textOf(const QVariant& key) const;
  // A listed record's text (the shown field).
  QString recordText(int record) const;
  QVariant keyOf(int record) const;
};

enum class EditorKind { Text, Check, Memo, LookupCombo };
// How a tick box shows a value: a null is neither ticked nor unticked, so
// it stands apart from a stored 0.
inline Qt::CheckState checkState(const QVariant& v) {
  return v.isNull() ? Qt::PartiallyChecked : v.toBool() ? Qt::Checked : Qt::Unchecked;
}
enum class SummaryKind { None, Count, Sum, Min, Max, Average };
// A column's horizontal alignment; Default: the cell's own (text left).
enum class Align { Default, Left, Center, Right };

struct Band {
  int id = 0;  // stable while the band lives; order is the model's
  QString caption;
  bool fixedLeft = false;
  bool visible = true;
  bool movable = true;
};

struct Column {
  QString fieldName;
  QString caption;
  int band = 0;      // band id
  int homeBand = 0;  // where the column goes back to when its band is reset
  int rowIndex = 0;  // position inside the band: row, then column
  int colIndex = 0;
  bool visible = true;
  bool inChooser = true;  // offered by the column-visibility dialog
  bool filtering = true;
  bool editable = true;
  int width = 100;
  // No width was given (by the window or a stored layout): the view fits
  // the column to its contents and the room it has (BandedView::fitColumns).
  // A stored width or the operator's resize ends it.
  bool autoWidth = false;
  int tag = 0;
  EditorKind editor = EditorKind::Text;
  SummaryKind footer = SummaryKind::None;  // also the group footers' summary
  Align align = Align::Default;
  // Further properties (lookup names, alignment, fonts) kept for the
  // windows and their stored layouts.
  QVariantMap properties;
  // The text shown for a value; empty: the value's own text.
  std::function<QString(const QVariant&)> displayText;
  // The value that the text typed into the cell stands for; empty: the
  // text itself. With it set, the cell's editor starts with the shown text.
  std::function<QVariant(const QString&)> editValue;
  // Columns that may not be dragged to another place or band.
  bool movable = true;
  // What the operator may do with the column from its header: sort by it
  // (a click, the header menu), group by it (the menu, the group-by box),
  // give it another width (dragging its edge, best fit).
  bool sortable = true;
  bool groupable = true;
  bool resizable = true;
  // Where the column stood in its home band before it was fixed to the
  // left; -1: at the end of the band's first row.
  int homeRowIndex = -1;
  int homeColIndex = -1;
  // A lookup column's list (its cells show the list's text for their key).
  std::shared_ptr<LookupList> lookup;
  // The ellipsis button of the column's focused cell (editable or not),
  // told the cell's record when clicked; empty: no button.
  std::function<void(int record)> buttonClick;
};

}  // namespace platform::grid
