#pragma once
// The registry stores must be usable before anything reads them: a read of a
// damaged store looks like a missing value to its callers, so the culture
// folder would be empty and every translated text "res_err".

#include <QString>

// Opens the HKLM store and the user's HKCU store. True when both can be used;
// otherwise false with one fixed English message (texts cannot be translated
// without the registry) that names the store file and why it failed.
// Thread: any.
bool CheckRegistryStores(QString& message);
