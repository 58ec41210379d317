// The class records of the message family, in one unit so that linking any
// of them registers them all when the module is loaded.
#include "clientlib/MsgFile.h"
#include "clientlib/NetObject.h"
#include "mfc/File.h"

IMPLEMENT_SERIAL(CNetObject, CObject, 1)
IMPLEMENT_SERIAL(Msg, CNetObject, 1)
IMPLEMENT_SERIAL(Event, Msg, 1)
IMPLEMENT_SERIAL(React, Msg, 1)
IMPLEMENT_SERIAL(MsgFile, CNetObject, VERSIONABLE_SCHEMA | 2)

CRuntimeClass classCNetObjectContainer = {"CNetObjectContainer",     0,      kNoSchema, nullptr,
                                          RUNTIME_CLASS(CNetObject), nullptr};
CRuntimeClass classCNetObjectContainerSync = {"CNetObjectContainerSync", 0,      kNoSchema, nullptr,
                                              &classCNetObjectContainer, nullptr};
CRuntimeClass classCNetFile = {"CNetFile", 0, kNoSchema, nullptr, RUNTIME_CLASS(CFile), nullptr};
static const AFX_CLASSINIT _init_CNetObjectContainer(&classCNetObjectContainer);
static const AFX_CLASSINIT _init_CNetObjectContainerSync(&classCNetObjectContainerSync);
static const AFX_CLASSINIT _init_CNetFile(&classCNetFile);
