#include "grid/Messages.h"

#include <array>
#include <mutex>

namespace platform::grid {

namespace {

constexpr std::array<const char*, kMessageCount> kDefaults = {
    "The connection is not open.",
    "No field %1.",
    "The data set is not being edited.",
    "The field %1 is read-only.",
    "No such record.",
    "Not in browse state.",
    "No record to edit.",
    "The data set is not open.",
    "The key field %1 is not in the query.",
    "The rows of this query cannot be written.",
    "The row is no longer in the table %1.",
    "No record to delete.",
    "No data.",
    "Invalid input value. Use escape key to abandon changes",
};

struct Table {
  std::mutex lock;
  std::array<QString, kMessageCount> texts;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

const char* defaultMessage(Message m) { return kDefaults[static_cast<std::size_t>(m)]; }

QString message(Message m, const QString& arg) {
  QString text;
  {
    Table& t = table();
    const std::lock_guard<std::mutex> hold(t.lock);
    text = t.texts[static_cast<std::size_t>(m)];
  }
  if (text.isEmpty()) text = QString::fromUtf8(defaultMessage(m));
  return text.contains("%1") ? text.arg(arg) : text;
}

void setMessage(Message m, const QString& text) {
  Table& t = table();
  const std::lock_guard<std::mutex> hold(t.lock);
  t.texts[static_cast<std::size_t>(m)] = text;
}

}  // namespace platform::grid
