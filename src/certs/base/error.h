// Errors as values. An Error carries one user-facing English sentence and,
// optionally, the identity of a distinguishable kind. Kinds are compared by
// address, never by text, and survive wrapping.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace olvanta {

// A distinguishable kind of error. Define each kind once as a static object;
// its address is its identity.
struct ErrorKind {
  std::string_view name;
};

class Error {
 public:
  explicit Error(std::string message, const ErrorKind* kind = nullptr)
      : message_(std::move(message)), kind_(kind) {}

  // The sentence shown to the user.
  const std::string& Message() const { return message_; }
  // The kind, or nullptr for a plain message.
  const ErrorKind* Kind() const { return kind_; }
  // True when this error (or the error it wraps) is of `kind`.
  bool Is(const ErrorKind& kind) const { return kind_ == &kind; }

  // Returns an error whose message is `prefix` followed by this message and
  // which keeps this error's kind (the "%w" of message templates).
  Error Wrap(std::string_view prefix) const { return Error(std::string(prefix) + message_, kind_); }

 private:
  std::string message_;
  const ErrorKind* kind_;
};

}  // namespace olvanta
