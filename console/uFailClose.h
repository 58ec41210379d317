#pragma once
// Closing an object's open failure by hand: the statements that end the
// open failure with its causes and devices at a close time, forget the
// object's pending events and record the close in fail_close, with the
// checks they need. Shared by the last-problem dialog and the history
// panel, so that both close the same way. SQL on the data module's main
// connection; database errors come back as EConsoleError. GUI thread.

#include <QDateTime>
#include <functional>
#include <optional>

class TdmBase;

namespace failclose {

// The object's open failure (the lowest fa_id when the loader left more
// than one); with lock the row is held until the caller's transaction ends.
std::optional<int> OpenFailure(TdmBase& dm, int acId, bool lock);

// The latest begin of the object's open failures, their causes and their
// devices; invalid when none is open.
QDateTime LatestOpenBegin(TdmBase& dm, int acId);

enum class TResult { Closed, NoOpenFailure, TooEarly, Busy };

// Inside the caller's transaction: when faId is still the object's open
// failure (held from here on) and everything of it began before closeTime,
// ends it at closeTime and records the close. Busy (nothing written) when
// checkBase is set and the loader holds the database (BaseState not 1).
TResult CloseOpen(TdmBase& dm, int acId, int faId, const QDateTime& closeTime, bool checkBase);

// Waits until BaseState is 1: up to ten reads a pause apart, then asks
// (text 230) whether to wait on. False when the operator stops waiting.
bool WaitForFreeBase(TdmBase& dm, const std::function<void(int ms)>& pause);
inline constexpr int kBaseStateTries = 10;
inline constexpr int kBaseStatePauseMs = 1000;

}  // namespace failclose
