#pragma once
// The grid toolkit's own texts that reach the operator (a refused edit, a
// row gone from its table): English until a program puts its own wording in
// their place, as it does with the grids' captions. Set at start-up; read
// from any thread.

#include <QString>

namespace platform::grid {

enum class Message : int {
  ConnectionNotOpen,
  NoField,        // %1: the field
  NotEditing,
  FieldReadOnly,  // %1: the field
  NoSuchRecord,
  NotBrowse,
  NoRecordToEdit,
  NotOpen,
  KeyFieldMissing,  // %1: the field
  NotWritable,
  RowGone,  // %1: the table
  NoRecordToDelete,
  NoData,
  InvalidInput,  // a typed text that is no value of its field
};
inline constexpr int kMessageCount = static_cast<int>(Message::InvalidInput) + 1;

// The grid's own English text, with %1 where it names something.
const char* defaultMessage(Message m);
// The text in use, %1 replaced by arg.
QString message(Message m, const QString& arg = QString());
// A wording with %1 where the English names something; empty puts the
// English back.
void setMessage(Message m, const QString& text);

}  // namespace platform::grid
