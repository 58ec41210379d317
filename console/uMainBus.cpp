#include "uMainBus.h"
