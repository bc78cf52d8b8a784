// Distinguished names (RFC 5280 §4.1.2.4) and the string types of their
// attribute values.

#include "certs/base/text.h"
#include "certs/der/der.h"
#include "certs/x509/internal.h"

namespace olvanta::certs::internal {

namespace {

bool AllAscii(ByteView v) {
  for (std::uint8_t c : v)
    if (c & 0x80) return false;
  return true;
}

// UTF-16BE with surrogate pairs; false for an odd length or an unpaired
// surrogate.
bool DecodeBmp(ByteView v, std::string& out) {
  if (v.size() % 2) return false;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); i += 2) {
    int32_t u = v[i] << 8 | v[i + 1];
    if (u >= 0xdc00 && u < 0xe000) return false;
    if (u >= 0xd800 && u < 0xdc00) {
      if (i + 3 >= v.size()) return false;
      int32_t lo = v[i + 2] << 8 | v[i + 3];
      if (lo < 0xdc00 || lo >= 0xe000) return false;
      u = 0x10000 + ((u - 0xd800) << 10) + (lo - 0xdc00);
      i += 2;
    }
    AppendUtf8(out, u);
  }
  return true;
}

// UTF-32BE; false for a length that is not a multiple of four, a surrogate or
// a value above U+10FFFF.
bool DecodeUniversal(ByteView v, std::string& out) {
  if (v.size() % 4) return false;
  out.reserve(v.size() / 4);
  for (std::size_t i = 0; i < v.size(); i += 4) {
    uint32_t u =
        uint32_t{v[i]} << 24 | uint32_t{v[i + 1]} << 16 | uint32_t{v[i + 2]} << 8 | v[i + 3];
    if (u > 0x10ffff || (u >= 0xd800 && u < 0xe000)) return false;
    AppendUtf8(out, static_cast<int32_t>(u));
  }
  return true;
}

}  // namespace

std::optional<std::string> DecodeString(std::uint8_t tag, ByteView v, bool& malformed) {
  malformed = false;
  switch (tag) {
    case der::kPrintableString:
    case der::kIa5String:
    case der::kVisibleString:
    case der::kNumericString:
      if (!AllAscii(v)) break;
      return std::string(AsChars(v));
    case der::kUtf8String: {
      std::string_view s = AsChars(v);
      if (AllAscii(v)) return std::string(s);
      for (std::size_t pos = 0; pos < s.size();)
        if (DecodeUtf8(s, pos) < 0) {
          malformed = true;
          return std::nullopt;
        }
      return std::string(s);
    }
    case der::kT61String: {
      // Read as ISO 8859-1, as most software does.
      std::string out;
      out.reserve(v.size());
      for (std::uint8_t c : v)
        AppendUtf8(out, c);
      return out;
    }
    case der::kBmpString:
      if (std::string out; DecodeBmp(v, out)) return out;
      break;
    case der::kUniversalString:
      if (std::string out; DecodeUniversal(v, out)) return out;
      break;
    default:
      return std::nullopt;  // not a string type: no text, not an error
  }
  malformed = true;
  return std::nullopt;
}

// Name ::= SEQUENCE OF RelativeDistinguishedName
// RelativeDistinguishedName ::= SET SIZE (1..MAX) OF AttributeTypeAndValue
// AttributeTypeAndValue ::= SEQUENCE { type OID, value ANY }
Status ParseName(const der::Element& name, Name& out) {
  out.der = name.full;
  out.rdns.clear();
  der::Reader seq(name.contents);
  while (!seq.AtEnd()) {
    auto set = seq.ReadNested(der::kSet);
    if (!set.ok()) return Error("x509: malformed distinguished name");
    std::vector<NameAttribute>& rdn = out.rdns.emplace_back();
    while (!set->AtEnd()) {
      auto atv = set->ReadNested(der::kSequence);
      if (!atv.ok()) return Error("x509: malformed distinguished name");
      auto type = atv->ReadOid();
      if (!type.ok()) return Error("x509: malformed distinguished name");
      auto value = atv->ReadAny();
      if (!value.ok() || !atv->ExpectEnd().ok()) return Error("x509: malformed distinguished name");
      NameAttribute& attr = rdn.emplace_back();
      attr.type = *type;
      attr.valueTag = value->tag;
      attr.value = value->contents;
      attr.valueDer = value->full;
      bool malformed = false;
      attr.text = DecodeString(value->tag, value->contents, malformed);
      if (malformed) return Error("x509: invalid string in distinguished name");
    }
  }
  return Ok();
}

}  // namespace olvanta::certs::internal
