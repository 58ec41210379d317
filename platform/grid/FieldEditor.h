#pragma once
// The in-place editor of a cell or inspector row without a list: a line
// editor for every kind of field, so that an empty value shows empty and
// goes back as null (a spin box or a date-time box cannot be empty and would
// give back a value nobody typed). Dates and date-times are typed
// day.month.year into a masked editor, numbers into an editor that may be
// left empty. What it gives back counts only once the operator changed the
// text. GUI thread.

#include <QLineEdit>
#include <QVariant>

namespace platform::grid {

class DataSet;

// The role under which the grids' item models give the QMetaType id of the
// value a cell edits (a text for columns that convert what is typed).
inline constexpr int kFieldTypeRole = Qt::UserRole + 0x101;

// What a cell or row of field edits (given under kFieldTypeRole): a text
// where it converts what is typed, else the field's own type; value's type
// where the data set has none (a null value carries none either).
int fieldEditType(const DataSet* ds, const QString& field, bool converts, const QVariant& value);

// The text an editor of that type shows for a value (empty for null).
QString fieldEditText(const QVariant& value, int type);
// The value of a typed text: null (of the type) for an empty one; false when
// the text is no value of the type.
bool fieldValueOf(const QString& text, int type, QVariant& out);

class FieldEditor : public QLineEdit {
 public:
  FieldEditor(int type, QWidget* parent);
  int type() const { return type_; }
  // Shown as the value it was given, not changed by the operator.
  void setValue(const QVariant& value);
  // The operator changed the text since setValue.
  bool changed() const { return isModified(); }
  // What the text stands for; false when it is no value of the type.
  bool value(QVariant& out) const;

 protected:
  // A separator typed over a masked editor goes past the mask's own (the
  // mask would take it for a blank digit otherwise).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int type_;
};

}  // namespace platform::grid
