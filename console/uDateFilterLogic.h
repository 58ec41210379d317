#pragma once
// The rules of the date-condition frame "frDateFilter": nine operations on
// one date column, the dates they take, the SQL condition and the readable
// description they give, and when the owner is told of a change. The frame
// TfrDateFilter shows it; the logic knows no widgets. GUI thread.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class TDateFilterLogic {
 public:
  enum Op { kNone = 0, kFrom, kBefore, kBetween, kOn, kToday, kYesterday, kWeek, kMonth };
  static constexpr int kOperations = 9;
  // Texts of the operations, in item order.
  static int OperationText(int op) { return 365 + op; }

  // The dates as the editors hold them: text parsed as day.month.year, an
  // unparsable text being no date (the editor shows red).
  struct TEditor {
    QString text;
    bool valid() const;
    std::optional<QDate> date() const;
  };

  // changed: the owner's notice (the frame's double click); may be empty.
  explicit TDateFilterLogic(std::function<void()> changed = {}) : changed_(std::move(changed)) {}

  int Operation() const { return op_; }
  const TEditor& From() const { return from_; }
  const TEditor& To() const { return to_; }
  bool ToShown() const { return op_ == kBetween; }
  // The editor is painted red.
  bool FromRed() const { return fromRed_; }
  bool ToRed() const { return toRed_; }
  const QString& Description() const { return description_; }

  bool IsSet() const;
  // The condition with every "%s" replaced by field (kept when field is
  // empty), wrapped as " (...) "; empty when not IsSet().
  QString GetWhere(const QString& field);
  // The exact-day form some callers ask for: "%s=" + the day's literal.
  static QString ExactDay(const QString& field, const QDate& day);

  // The operator's choices.
  void ChooseOperation(int op);
  void EditFrom(const QString& text);
  void EditTo(const QString& text);
  // Opening a calendar restores the editor's colour.
  void OpenFromCalendar() { fromRed_ = false; }
  void OpenToCalendar() { toRed_ = false; }

  // Chooses the operation whose item text is opText and sets the dates
  // (an invalid date stands for today) without telling the owner. False,
  // with text 772 in message and nothing changed, for an unknown text.
  bool SetInit(const QString& opText, const QDate& from, const QDate& to, QString& message);

  // The editor's text of a date.
  static QString DateText(const QDate& d) { return d.toString("dd.MM.yyyy"); }

 private:
  void report();
  bool validate(const TEditor& e, bool& red) const;
  static QString literal(const QDate& d);

  std::function<void()> changed_;
  int op_ = kNone;
  TEditor from_, to_;
  bool fromRed_ = false, toRed_ = false;
  QString description_;
  std::optional<QDate> lastFrom_, lastTo_;
  // 0 idle, 1 while a named period switches the list, 2 while SetInit runs.
  int guard_ = 0;
};
