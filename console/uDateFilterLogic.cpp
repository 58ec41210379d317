#include "uDateFilterLogic.h"

#include "uAppData.h"
#include "uClock.h"
#include "uFormat.h"
#include "uGlobal.h"
#include "ui18n.h"

std::optional<QDate> TDateFilterLogic::TEditor::date() const {
  try {
    return AppData::ParseDateTime(text).date();
  } catch (const EConsoleError&) {
    return std::nullopt;
  }
}

bool TDateFilterLogic::TEditor::valid() const { return date().has_value(); }

bool TDateFilterLogic::IsSet() const {
  return op_ > kNone && !fromRed_ && !(ToShown() && toRed_);
}

QString TDateFilterLogic::literal(const QDate& d) {
  return "'" + d.toString("yyyyMMdd") + " 00:00:00'";
}

QString TDateFilterLogic::ExactDay(const QString& field, const QDate& day) {
  return QString("%s=" + literal(day)).replace("%s", field.isEmpty() ? QString("%s") : field);
}

QString TDateFilterLogic::GetWhere(const QString& field) {
  description_.clear();
  if (!IsSet()) return {};
  const std::optional<QDate> f = from_.date();
  const std::optional<QDate> t = to_.date();
  if (!f || (op_ == kBetween && !t)) return {};
  QString condition;
  switch (op_) {
    case kFrom:
      condition = "%s>=" + literal(*f);
      description_ = FormatText(Txt(768), {from_.text});
      break;
    case kBefore:
      condition = "%s<" + literal(*f);
      description_ = FormatText(Txt(769), {from_.text});
      break;
    case kBetween:
      condition = "%s>=" + literal(*f) + " and %s<" + literal(t->addDays(1));
      description_ = FormatText(Txt(770), {from_.text, to_.text});
      break;
    case kOn:
      condition = "%s>=" + literal(*f) + " and %s<" + literal(f->addDays(1));
      description_ = FormatText(Txt(771), {from_.text});
      break;
    default:
      return {};
  }
  if (!field.isEmpty()) condition.replace("%s", field);
  return " (" + condition + ") ";
}

bool TDateFilterLogic::validate(const TEditor& e, bool& red) const {
  red = !e.valid();
  return !red;
}

void TDateFilterLogic::report() {
  if (guard_ != 0) return;
  if (op_ > kNone && (fromRed_ || (ToShown() && toRed_))) return;
  if (changed_) changed_();
}

void TDateFilterLogic::ChooseOperation(int op) {
  if (op < kNone || op >= kOperations) return;
  if (op == kNone) {
    op_ = kNone;
    fromRed_ = false;
    guard_ = 0;
    report();
    return;
  }
  if (guard_ == 1) {
    op_ = op;
    return;
  }
  if (op <= kOn) {
    op_ = op;
    const bool fromValid = validate(from_, fromRed_);
    if (op == kBetween && !validate(to_, toRed_)) return;
    if (fromValid) report();
    return;
  }
  // A named period: its date goes into From and the list shows the plain
  // operation it stands for.
  const bool wasIdle = guard_ == 0;
  if (wasIdle) guard_ = 1;
  const QDate today = consoleClock().now().date();
  const QDate day = op == kToday ? today
                    : op == kYesterday ? today.addDays(-1)
                    : op == kWeek ? today.addDays(-7)
                                  : today.addDays(-31);
  from_.text = DateText(day);
  fromRed_ = false;
  op_ = (op == kToday || op == kYesterday) ? kOn : kFrom;
  lastFrom_ = day;
  if (wasIdle) {
    guard_ = 0;
    report();
  }
}

void TDateFilterLogic::EditFrom(const QString& text) {
  from_.text = text;
  if (op_ < kFrom || op_ > kOn) return;
  if (!validate(from_, fromRed_)) return;
  if (ToShown() && !validate(to_, toRed_)) return;
  if (from_.date() != lastFrom_) {
    lastFrom_ = from_.date();
    report();
  }
}

void TDateFilterLogic::EditTo(const QString& text) {
  to_.text = text;
  if (op_ < kFrom || op_ > kOn) return;
  if (!validate(to_, toRed_)) return;
  if (!validate(from_, fromRed_)) return;
  if (to_.date() != lastTo_) {
    lastTo_ = to_.date();
    report();
  }
}

bool TDateFilterLogic::SetInit(const QString& opText, const QDate& from, const QDate& to,
                               QString& message) {
  int op = -1;
  for (int i = 0; i < kOperations; ++i)
    if (Txt(OperationText(i)) == opText) op = i;
  if (op < 0) {
    message = FormatText(Txt(772), {QString("TfrDateFilter.SetInit"), opText});
    return false;
  }
  const QDate today = consoleClock().now().date();
  const QDate f = from.isValid() ? from : today;
  const QDate t = to.isValid() ? to : today;
  from_.text = DateText(f);
  to_.text = DateText(t);
  lastFrom_ = f;
  lastTo_ = t;
  guard_ = 2;
  ChooseOperation(op);
  guard_ = 0;
  return true;
}
