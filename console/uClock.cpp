#include "uClock.h"

namespace {

class TSystemClock : public TClock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const TSystemClock kSystemClock;
const TClock* gClock = &kSystemClock;

}  // namespace

const TClock& consoleClock() { return *gClock; }

void setConsoleClock(const TClock* clock) { gClock = clock ? clock : &kSystemClock; }
