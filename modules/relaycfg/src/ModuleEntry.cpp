// The module's one export: a new set of its module objects for each call.
#include <memory>

#include "QtDialogs.h"
#include "TesqCamRelay.h"
#include "TesqCamRelayDevice.h"

TESQ_MODULE_EXPORT CTesqObjectDLLExtArray* CreateTesqObject(ITesqHost* host) {
  relaycfg::useQtDialogsWhenAvailable();
  auto objects = std::make_unique<CTesqObjectDLLExtArray>();
  objects->Add(std::make_unique<relaycfg::TesqCamRelay>(host).release());
  objects->Add(std::make_unique<relaycfg::TesqCamRelayDevice>(host).release());
  return objects.release();
}
