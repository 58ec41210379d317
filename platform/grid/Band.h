#pragma once
// The parts of a banded grid: bands (groups of columns under a caption) and
// columns with the properties the console's windows read and store. Plain
// data; the banded model keeps them consistent.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace platform::grid {

enum class EditorKind { Text, Check, Memo, LookupCombo };
enum class SummaryKind { None, Count, Sum, Min, Max, Average };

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
  int tag = 0;
  EditorKind editor = EditorKind::Text;
  SummaryKind footer = SummaryKind::None;
  // Further properties (lookup names, alignment, fonts) kept for the
  // windows and their stored layouts.
  QVariantMap properties;
  // The text shown for a value; empty: the value's own text.
  std::function<QString(const QVariant&)> displayText;
  // The value that the text typed into the cell stands for; empty: the
  // text itself. With it set, the cell's editor starts with the shown text.
  std::function<QVariant(const QString&)> editValue;
};

}  // namespace platform::grid
