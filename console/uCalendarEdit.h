#pragma once
// A date (or date-and-time) edit with a calendar pop-up whose date only the
// calendar sets: typing, the arrow keys, the wheel, pasting and the step
// menu are refused, and a date looked at in the open calendar but not
// picked is put back when it closes. The watcher lives as a child of the
// edit. GUI thread.

#include <QDate>
#include <functional>

class QDateTimeEdit;

// picked is told each date picked in the calendar (a click or Enter), the
// one already shown included; the edit shows it by then.
void SetCalendarOnly(QDateTimeEdit* edit, std::function<void(const QDate&)> picked);
