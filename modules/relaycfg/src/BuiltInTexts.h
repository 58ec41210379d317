#pragma once
// The Russian wordings of the module's numbered texts, built into the module
// (its own string table). Thread: any.

namespace relaycfg {

// The wording of that number; empty for a number the table lacks.
const char* builtInText(int id);

}  // namespace relaycfg
