// Strict DER (ITU-T X.690 §10) reading and writing.
//
// The reader works over a byte view, never copies and never reads out of
// bounds. It accepts only single-byte tags, definite lengths in their shortest
// form, minimal INTEGER encodings, BOOLEAN 00/FF and BIT STRING unused bits
// below 8. Every view it hands out points into the input it was given.
//
// The writer builds encodings bottom-up as byte vectors, each in one buffer
// reserved to its final size:
//   der::Sequence({der::Integer(3), der::OctetString(data)})
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/base/time.h"

namespace olvanta::der {

// Universal tags (with the constructed bit where it always applies).
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kOid = 0x06;
inline constexpr std::uint8_t kEnumerated = 0x0a;
inline constexpr std::uint8_t kUtf8String = 0x0c;
inline constexpr std::uint8_t kNumericString = 0x12;
inline constexpr std::uint8_t kPrintableString = 0x13;
inline constexpr std::uint8_t kT61String = 0x14;
inline constexpr std::uint8_t kIa5String = 0x16;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kVisibleString = 0x1a;
inline constexpr std::uint8_t kUniversalString = 0x1c;
inline constexpr std::uint8_t kBmpString = 0x1e;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;

// Context-specific tags: [n] primitive and [n] constructed.
constexpr std::uint8_t ContextPrimitive(int n) {
  return static_cast<std::uint8_t>(0x80 | n);
}
constexpr std::uint8_t ContextConstructed(int n) {
  return static_cast<std::uint8_t>(0xa0 | n);
}

// One decoded TLV. Both views point into the reader's input.
struct Element {
  std::uint8_t tag = 0;
  ByteView full;      // tag, length and contents
  ByteView contents;  // contents only
};

struct BitString {
  ByteView bytes;  // the content bytes after the unused-bits octet
  int unusedBits = 0;
};

class Reader {
 public:
  Reader() = default;
  explicit Reader(ByteView data) : data_(data) {}

  bool AtEnd() const { return pos_ == data_.size(); }
  std::size_t Remaining() const { return data_.size() - pos_; }
  // The bytes not yet read.
  ByteView Rest() const { return data_.subspan(pos_); }
  // True when the next element carries `tag` (false at end).
  bool Peek(std::uint8_t tag) const { return !AtEnd() && data_[pos_] == tag; }

  // Reads the next element, whatever its tag.
  Result<Element> ReadAny();
  // Reads the next element, which must carry `tag`.
  Result<Element> ReadElement(std::uint8_t tag);
  // Reads the next element with `tag` and returns its contents.
  Result<ByteView> Read(std::uint8_t tag);
  // Like Read, but answers nullopt (consuming nothing) when the next tag
  // differs or the input is exhausted.
  Result<std::optional<ByteView>> ReadOptional(std::uint8_t tag);
  // Reads an element with `tag` and returns a reader over its contents
  // (mozilla::pkix's Nested). Call ExpectEnd on it when done.
  Result<Reader> ReadNested(std::uint8_t tag);

  Result<bool> ReadBoolean();
  // INTEGER contents in two's complement, validated as minimal.
  Result<ByteView> ReadInteger();
  // INTEGER that fits int64.
  Result<int64_t> ReadInt64();
  // OBJECT IDENTIFIER contents, validated (minimal sub-identifiers).
  Result<ByteView> ReadOid();
  Result<BitString> ReadBitString();
  Result<ByteView> ReadOctetString() { return Read(kOctetString); }
  Status ReadNull();

  // Fails unless all input has been read.
  Status ExpectEnd() const;

 private:
  ByteView data_;
  std::size_t pos_ = 0;
};

// Parses `data` as exactly one element with `tag` and nothing after it.
Result<Element> ParseOne(ByteView data, std::uint8_t tag);

// Validation and conversion of INTEGER contents.
Status CheckInteger(ByteView contents);
Result<int64_t> IntegerToInt64(ByteView contents);
bool IntegerIsNegative(ByteView contents);
// The magnitude of a non-negative INTEGER without leading zero bytes (empty
// for zero). For a negative integer, the two's complement bytes as they stand
// minus redundant leading 0xFF bytes (callers that care check the sign).
ByteView IntegerMagnitude(ByteView contents);

// OBJECT IDENTIFIER contents <-> dotted decimal.
//
// X.690 puts no limit on the size of an arc, and printing one in decimal costs
// the square of its length. The longest arcs in use are the 128-bit UUIDs of
// X.667 (2.25.<uuid>, 19 encoded bytes); arcs of more than kMaxOidArcBytes
// encoded bytes (values of 2^224 and above) are refused as malformed.
inline constexpr std::size_t kMaxOidArcBytes = 32;
// Fails on empty contents, a sub-identifier that is not minimally encoded or
// longer than kMaxOidArcBytes, and a truncated last one.
Status CheckOid(ByteView contents);
// Dotted decimal, every arc exactly; the empty text for contents that
// CheckOid refuses. Linear in the length of the contents.
std::string OidToString(ByteView contents);
// Encodes the dotted form into OID contents; false when malformed.
bool OidFromString(std::string_view dotted, Bytes& out);

// An OID constant, written as its content bytes (what follows tag and length).
struct Oid {
  std::vector<std::uint8_t> bytes;
  explicit Oid(std::string_view dotted);
  ByteView view() const { return bytes; }
  bool operator==(ByteView other) const { return Equal(bytes, other); }
};

// UTCTime (YYMMDDHHMMSSZ, years 1950–2049) and GeneralizedTime
// (YYYYMMDDHHMMSSZ, no fraction) as RFC 5280 §4.1.2.5 restricts them.
Result<Instant> ParseUtcTime(ByteView contents);
Result<Instant> ParseGeneralizedTime(ByteView contents);

// ---- Writer ----------------------------------------------------------------

// tag || length || contents.
Bytes Tlv(std::uint8_t tag, ByteView contents);
// The encoded length octets alone.
Bytes EncodeLength(std::size_t length);
// A SEQUENCE / SET of already encoded elements, in the order given. SetOf
// sorts the encodings as DER requires for SET OF.
Bytes Sequence(std::initializer_list<ByteView> elements);
Bytes Sequence(const std::vector<Bytes>& elements);
Bytes Set(std::initializer_list<ByteView> elements);
Bytes SetOf(std::vector<Bytes> elements);
// Concatenation of encodings (for IMPLICIT [n] wrappers around several).
Bytes Concat(std::initializer_list<ByteView> parts);
Bytes Integer(int64_t value);
// A non-negative INTEGER from big-endian magnitude bytes (leading zeros
// stripped, a 0x00 added when the top bit is set).
Bytes UnsignedInteger(ByteView magnitude);
Bytes OctetString(ByteView contents);
Bytes BitStringBytes(ByteView contents);  // no unused bits
Bytes ObjectIdentifier(const Oid& oid);
Bytes Null();
Bytes Boolean(bool v);
Bytes Explicit(int n, ByteView inner);  // [n] EXPLICIT
Bytes Utf8String(std::string_view s);
Bytes PrintableString(std::string_view s);
Bytes BmpString(ByteView utf16be);

// The same encodings for key material, built in wiping storage: neither the
// result nor any intermediate buffer leaves the contents in freed memory.
// SecretTlv's contents are the concatenation of the parts.
SecretBytes SecretTlv(std::uint8_t tag, std::initializer_list<ByteView> contents);
SecretBytes SecretSequence(std::initializer_list<ByteView> elements);
SecretBytes SecretUnsignedInteger(ByteView magnitude);

}  // namespace olvanta::der
