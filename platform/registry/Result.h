#pragma once
// Outcome of a registry operation: an error kind with a text for people, and
// for operations that return something, the value. Plain values; Thread: any.

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace platform::registry {

enum class Error {
  None,
  NotFound,         // the key or value does not exist
  InvalidArgument,  // a bad name, path or request
  AccessDenied,     // the file may not be opened or written
  Damaged,          // the file is not a registry store or is corrupt; it is left as it is
  Busy,             // another process held the file longer than the busy time-out
  Io,               // any other failure of the file or the database engine
};

class Status {
 public:
  Status() = default;
  Status(Error error, std::string text) : error_(error), text_(std::move(text)) {}

  bool ok() const { return error_ == Error::None; }
  explicit operator bool() const { return ok(); }
  Error error() const { return error_; }
  const std::string& text() const { return text_; }

 private:
  Error error_ = Error::None;
  std::string text_;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status status) : status_(std::move(status)) { assert(!status_.ok()); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  Error error() const { return status_.error(); }
  const std::string& errorText() const { return status_.text(); }

  // Only when ok().
  T& value() {
    assert(ok());
    return *value_;
  }
  const T& value() const {
    assert(ok());
    return *value_;
  }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform::registry
