#pragma once
// UTF-8 to and from Windows code page 1251 (iconv), for the texts this
// module exchanges with the relay program through files. A character that
// the code page lacks becomes "?". Thread: any.

#include <string>

namespace relaycfg {

std::string toCp1251(const std::string& utf8);
std::string fromCp1251(const std::string& cp1251);

}  // namespace relaycfg
