// Result<T>: a value or an Error, shaped like std::expected (which g++ 12 lacks
// in C++20). Status is Result<void>.
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "certs/base/error.h"

namespace olvanta {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit
  // Lets a function return anything T can be built from, such as a string literal for a
  // Result<std::string>. T, Error and Result itself are excluded so that they go to the
  // constructors above and to the copy and move constructors.
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
      Result(U&& value)
      : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    // Call ok() first: with NDEBUG the assert is gone and std::get throws std::bad_variant_access
    // on the wrong alternative.
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  // Gives a reference into this object, so the caller must move from it before the Result goes
  // away. ok() stays true afterwards.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  const Error& error() const {
    assert(!ok());
    return std::get<1>(v_);
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(!ok());
    return *error_;
  }

 private:
  // Empty means success, which is why the default constructor yields an ok status.
  std::optional<Error> error_;
};

using Status = Result<void>;

inline Status Ok() {
  return Status();
}

}  // namespace olvanta

// Evaluates `expr` (a Result); on error returns that error from the enclosing
// function, else binds the value to `lhs`.
#define OLV_CONCAT_INNER(a, b) a##b
#define OLV_CONCAT(a, b) OLV_CONCAT_INNER(a, b)
#define OLV_ASSIGN_OR_RETURN(lhs, expr) \
  OLV_ASSIGN_OR_RETURN_IMPL(OLV_CONCAT(olv_result_, __LINE__), lhs, expr)
// Expands to several statements because `lhs` may declare a variable that has to outlive the
// macro. It therefore cannot be the unbraced body of an if.
#define OLV_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return tmp.error();              \
  lhs = std::move(tmp).value()
// The do/while makes this a single statement and gives olv_status_ a scope of its own, so repeated
// uses in one function do not clash.
#define OLV_RETURN_IF_ERROR(expr)                      \
  do {                                                 \
    auto olv_status_ = (expr);                         \
    if (!olv_status_.ok()) return olv_status_.error(); \
  } while (0)
