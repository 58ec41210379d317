// The module's one export: a new console-link object for each call.
#include <memory>

#include "TesqCamRelayMon.h"

TESQ_MODULE_EXPORT CTesqObjectDLLExtArray* CreateTesqObject(ITesqHost* host) {
  auto objects = std::make_unique<CTesqObjectDLLExtArray>();
  objects->Add(std::make_unique<consolelink::TesqCamRelayMon>(host).release());
  return objects.release();
}
