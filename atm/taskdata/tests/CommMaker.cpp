// A library of its own that makes message objects, so that a test can free
// them from another library.
#include "quelmar_data/qCDATA_Comm.h"

extern "C" qCDATA_Comm* makeComm(const char* text, unsigned length) {
  qCDATA_Comm* comm = qCDATA_Comm_New(text, length);
  if (comm != nullptr) comm->qCDATA_Comm_SetSeq(42);
  return comm;
}
