// This library's crash-dump writer, made before its other static objects.

#include "quelmar_os/MiniDumper.h"

namespace {
__attribute__((init_priority(101))) MiniDumper theDumper;
}  // namespace
