#include "quelmar_data/qCDATA_Record.h"

#include <cstring>
#include <new>

qCDATA_Record::qCDATA_Record(std::uint32_t tag, std::uint32_t index, std::uint32_t length,
                             const std::uint8_t* data)
    : tag_(tag), index_(index), length_(length) {
  if (length == 0) return;
  // Value-initialised, so a null source leaves zeros rather than reading nothing.
  data_.reset(new (std::nothrow) std::uint8_t[length]());
  if (!data_) throw "NO MEMORY";
  if (data != nullptr) std::memcpy(data_.get(), data, length);
}

qCDATA_Record::~qCDATA_Record() = default;
