/*
 * Holds a JSON value in one variant, v_, and gives typed access to it. The accessors expect the
 * caller to have tested the kind first; with asserts compiled out, std::get throws
 * std::bad_variant_access on a mismatch. Array and Object make empty containers, which Push and
 * Set then fill.
 */
#include "certs/base/bytes.h"
#include "certs/json/json.h"

namespace olvanta::json {

Value Value::Array() {
  Value v;
  v.v_.emplace<Elements>();
  return v;
}

Value Value::Object() {
  Value v;
  v.v_.emplace<Members>();
  return v;
}

// The case numbers are positions in v_'s variant, so reordering its alternatives would break this
// switch. Integers and doubles both report kNumber.
Value::Type Value::type() const {
  switch (v_.index()) {
    case 0:
      return Type::kNull;
    case 1:
      return Type::kBool;
    case 2:
    case 3:
      return Type::kNumber;
    case 4:
      return Type::kString;
    case 5:
      return Type::kArray;
    default:
      return Type::kObject;
  }
}

bool Value::AsBool() const {
  assert(IsBool());
  return std::get<bool>(v_);
}

// A double is cut toward zero, so -2.7 gives -2; NaN and values out of range give 0.
int64_t Value::AsInt() const {
  assert(IsNumber());
  if (IsInt()) return std::get<int64_t>(v_);
  double d = std::get<double>(v_);
  // -2^63 and 2^63 are exact doubles; [-2^63, 2^63) is the range of int64.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<int64_t>(d);
}

double Value::AsDouble() const {
  assert(IsNumber());
  if (IsInt()) return static_cast<double>(std::get<int64_t>(v_));
  return std::get<double>(v_);
}

const std::string& Value::AsString() const {
  assert(IsString());
  return std::get<std::string>(v_);
}

const Value::Elements& Value::AsArray() const {
  assert(IsArray());
  return std::get<Elements>(v_);
}

Value::Elements& Value::AsArray() {
  assert(IsArray());
  return std::get<Elements>(v_);
}

const Value::Members& Value::AsObject() const {
  assert(IsObject());
  return std::get<Members>(v_);
}

Value::Members& Value::AsObject() {
  assert(IsObject());
  return std::get<Members>(v_);
}

void Value::Wipe() {
  if (auto* s = std::get_if<std::string>(&v_)) {
    SecureWipe(*s);
  } else if (auto* elements = std::get_if<Elements>(&v_)) {
    for (Value& e : *elements)
      e.Wipe();
  } else if (auto* members = std::get_if<Members>(&v_)) {
    // Member names are wiped along with the values; numbers and booleans are left as they are.
    for (Member& m : *members) {
      SecureWipe(m.first);
      m.second.Wipe();
    }
  }
}

const Value* Value::Find(std::string_view key) const {
  if (!IsObject()) return nullptr;
  for (const Member& m : std::get<Members>(v_)) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

Value& Value::Push(Value v) {
  AsArray().push_back(std::move(v));
  return *this;
}

// Appends without looking for an equal name; with duplicates, Find returns the first.
Value& Value::Set(std::string key, Value v) {
  AsObject().emplace_back(std::move(key), std::move(v));
  return *this;
}

}  // namespace olvanta::json
