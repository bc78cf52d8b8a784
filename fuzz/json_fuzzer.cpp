// The JSON parser that reads the page's arguments (RFC 8259, strict), and the
// writer: whatever parses must serialise, compactly and indented, to text
// that parses to the same tree, and writing is idempotent.
#include <cmath>

#include "certs/json/json.h"
#include "fuzz_support.h"

namespace {

using namespace olvanta;

bool AllFinite(const json::Value& v) {
  switch (v.type()) {
    case json::Value::Type::kNumber:
      return !v.IsDouble() || std::isfinite(v.AsDouble());
    case json::Value::Type::kArray:
      for (const auto& e : v.AsArray())
        if (!AllFinite(e)) return false;
      return true;
    case json::Value::Type::kObject:
      for (const auto& [k, e] : v.AsObject())
        if (!AllFinite(e)) return false;
      return true;
    default:
      return true;
  }
}

// Equality of trees where a number is a number: the writer writes a double
// without fraction (1000.0) as "1000", which reads back as an integer.
bool SameTree(const json::Value& a, const json::Value& b) {
  if (a.IsNumber() && b.IsNumber()) {
    if (a.IsInt() && b.IsInt()) return a.AsInt() == b.AsInt();
    return a.AsDouble() == b.AsDouble();
  }
  if (a.type() != b.type()) return false;
  if (a.IsArray()) {
    const auto &x = a.AsArray(), &y = b.AsArray();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (!SameTree(x[i], y[i])) return false;
    return true;
  }
  if (a.IsObject()) {
    const auto &x = a.AsObject(), &y = b.AsObject();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i].first != y[i].first || !SameTree(x[i].second, y[i].second)) return false;
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = json::Value::Parse(fuzz::Text(data, size));
  if (!parsed.ok()) {
    FUZZ_CHECK(parsed.error().Message().starts_with("The JSON text is not valid: "));
    return 0;
  }
  const json::Value& v = *parsed;
  std::string compact = json::Serialize(v, json::Style::kCompact);
  std::string indented = json::Serialize(v, json::Style::kIndented);
  auto again = json::Value::Parse(compact);
  auto againIndented = json::Value::Parse(indented);
  FUZZ_CHECK(again.ok() && againIndented.ok());
  FUZZ_CHECK(*again == *againIndented);
  if (AllFinite(v)) FUZZ_CHECK(SameTree(*again, v));
  FUZZ_CHECK(json::Serialize(*again, json::Style::kCompact) == compact);

  // The streaming writer gives the bytes of Serialize.
  json::Writer w(json::Style::kIndented);
  w.WriteValue(v);
  FUZZ_CHECK(w.str() == indented);
  return 0;
}
