/*
 * Decodes and encodes DER one element at a time. Reading rests on Reader::ReadAny, which checks
 * the header, hands out views into the input and only then moves the position; the typed reads
 * take the contents from it and add the rules of their type. Callers finish with ExpectEnd, as
 * ParseOne does, or trailing bytes go unnoticed. Writing runs from the inside out: elements
 * already encoded become the contents of the next Tlv or Sequence. The secret variants share the
 * templates of the plain ones but fill a SecretBuffer.
 */
#include "certs/der/der.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace olvanta::der {

namespace {

Error Malformed(const char* what) {
  return Error(std::string("malformed DER: ") + what);
}

}  // namespace

Result<Element> Reader::ReadAny() {
  // Kept so that e.full can include the tag and length octets. pos_ changes only at the very end,
  // so a failure here leaves the reader where it was.
  const std::size_t start = pos_;
  if (AtEnd()) return Malformed("unexpected end of data");
  std::uint8_t tag = data_[pos_];
  // Low five bits all set mean that the tag number continues in further bytes.
  if ((tag & 0x1f) == 0x1f) return Malformed("multi-byte tags are not supported");
  std::size_t p = pos_ + 1;
  if (p >= data_.size()) return Malformed("truncated length");
  std::uint8_t first = data_[p++];
  std::size_t length = 0;
  if (first < 0x80) {
    length = first;
  } else if (first == 0x80) {
    return Malformed("indefinite length");
  } else {
    std::size_t count = first & 0x7f;
    // At most seven length octets with a 64-bit size_t, so the shifts below cannot overflow.
    if (count > sizeof(std::size_t) - 1) return Malformed("length too large");
    if (data_.size() - p < count) return Malformed("truncated length");
    if (data_[p] == 0) return Malformed("length not minimally encoded");
    for (std::size_t i = 0; i < count; ++i)
      length = length << 8 | data_[p++];
    // A value below 0x80 belongs in the short form: 81 7f is refused because 7f alone says the
    // same, while 81 80 is accepted.
    if (length < 0x80) return Malformed("length not minimally encoded");
  }
  // Compares with the bytes left instead of computing p + length, which could wrap around for a
  // huge length.
  if (data_.size() - p < length) return Malformed("length exceeds data");
  Element e;
  e.tag = tag;
  e.contents = data_.subspan(p, length);
  e.full = data_.subspan(start, p + length - start);
  pos_ = p + length;
  return e;
}

Result<Element> Reader::ReadElement(std::uint8_t tag) {
  if (AtEnd()) return Malformed("unexpected end of data");
  // The tag is compared before anything is consumed, so the caller can still try another tag after
  // this error.
  if (data_[pos_] != tag) return Malformed("unexpected tag");
  return ReadAny();
}

Result<ByteView> Reader::Read(std::uint8_t tag) {
  OLV_ASSIGN_OR_RETURN(Element e, ReadElement(tag));
  return e.contents;
}

Result<std::optional<ByteView>> Reader::ReadOptional(std::uint8_t tag) {
  // Only a different tag or the end of input counts as absent. A matching tag with a broken length
  // is still an error.
  if (!Peek(tag)) return std::optional<ByteView>();
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(tag));
  return std::optional<ByteView>(v);
}

Result<Reader> Reader::ReadNested(std::uint8_t tag) {
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(tag));
  // This reader already stands behind the whole element, so whatever happens in the nested one
  // does not move it.
  return Reader(v);
}

Result<bool> Reader::ReadBoolean() {
  // Read has consumed the element by the time its contents are judged. After an invalid value the
  // reader therefore stands behind it; the other typed reads behave the same way.
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(kBoolean));
  if (v.size() != 1 || (v[0] != 0x00 && v[0] != 0xff)) return Malformed("invalid BOOLEAN");
  return v[0] == 0xff;
}

Result<ByteView> Reader::ReadInteger() {
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(kInteger));
  OLV_RETURN_IF_ERROR(CheckInteger(v));
  return v;
}

Result<int64_t> Reader::ReadInt64() {
  OLV_ASSIGN_OR_RETURN(ByteView v, ReadInteger());
  return IntegerToInt64(v);
}

Result<ByteView> Reader::ReadOid() {
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(kOid));
  OLV_RETURN_IF_ERROR(CheckOid(v));
  return v;
}

Result<BitString> Reader::ReadBitString() {
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(kBitString));
  if (v.empty()) return Malformed("empty BIT STRING");
  // The first octet counts the unused low bits of the last byte. Contents 06 40 carry the two bits
  // 01: the mask is 0x3f and 0x40 & 0x3f is 0. With no bytes following, the count has to be 0.
  int unused = v[0];
  if (unused > 7 || (v.size() == 1 && unused != 0)) return Malformed("invalid BIT STRING");
  // DER: the unused bits are zero.
  if (unused && (v.back() & ((1 << unused) - 1))) return Malformed("invalid BIT STRING padding");
  return BitString{v.subspan(1), unused};
}

Status Reader::ReadNull() {
  OLV_ASSIGN_OR_RETURN(ByteView v, Read(kNull));
  if (!v.empty()) return Malformed("invalid NULL");
  return Ok();
}

Status Reader::ExpectEnd() const {
  if (!AtEnd()) return Malformed("trailing data");
  return Ok();
}

Result<Element> ParseOne(ByteView data, std::uint8_t tag) {
  Reader r(data);
  OLV_ASSIGN_OR_RETURN(Element e, r.ReadElement(tag));
  OLV_RETURN_IF_ERROR(r.ExpectEnd());
  return e;
}

Status CheckInteger(ByteView v) {
  if (v.empty()) return Malformed("empty INTEGER");
  // The first byte is redundant when it merely repeats the sign bit of the second. 00 7f and ff 80
  // are refused, but 00 80 (128) and ff 7f (-129) need both bytes.
  if (v.size() > 1 && ((v[0] == 0x00 && !(v[1] & 0x80)) || (v[0] == 0xff && (v[1] & 0x80))))
    return Malformed("INTEGER not minimally encoded");
  return Ok();
}

bool IntegerIsNegative(ByteView v) {
  return !v.empty() && (v[0] & 0x80);
}

Result<int64_t> IntegerToInt64(ByteView v) {
  OLV_RETURN_IF_ERROR(CheckInteger(v));
  if (v.size() > 8) return Malformed("INTEGER too large");
  // Starting from all ones sign-extends short negative values: the single byte fe gives ...fffe,
  // which is -2. With eight bytes the starting value is shifted out completely.
  uint64_t u = IntegerIsNegative(v) ? ~uint64_t{0} : 0;
  for (std::uint8_t b : v)
    u = u << 8 | b;
  return static_cast<int64_t>(u);
}

ByteView IntegerMagnitude(ByteView v) {
  std::size_t i = 0;
  if (IntegerIsNegative(v)) {
    // Stops at the last byte at the latest, so -1 stays ff; the non-negative branch may strip
    // everything and return an empty view for zero.
    while (i + 1 < v.size() && v[i] == 0xff && (v[i + 1] & 0x80))
      ++i;
  } else {
    while (i < v.size() && v[i] == 0)
      ++i;
  }
  return v.subspan(i);
}

Status CheckOid(ByteView v) {
  if (v.empty()) return Malformed("empty OBJECT IDENTIFIER");
  // True when the next byte begins a sub-identifier. A leading 0x80 there would add seven zero
  // bits and nothing else, whereas 0x80 later on is a valid digit group.
  bool start = true;
  std::size_t arcBytes = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (start && v[i] == 0x80) return Malformed("OBJECT IDENTIFIER not minimally encoded");
    if (++arcBytes > kMaxOidArcBytes) return Malformed("OBJECT IDENTIFIER arc too long");
    start = !(v[i] & 0x80);
    if (start) arcBytes = 0;
  }
  // The last byte still had its continuation bit set, so its sub-identifier never ended.
  if (!start) return Malformed("truncated OBJECT IDENTIFIER");
  return Ok();
}

namespace {

// One arc as an unsigned number of at most kMaxOidArcBytes * 7 bits, in
// 32-bit limbs, least significant first.
class ArcValue {
 public:
  void Push7(std::uint8_t bits) {
    // Multiplies the number by 128 and adds the new group. At most seven bits spill from one limb
    // into the next, and leading zero groups leave used_ at 0.
    std::uint32_t carry = bits & 0x7f;
    for (std::size_t i = 0; i < used_; ++i) {
      const std::uint64_t x = (std::uint64_t{limbs_[i]} << 7) | carry;
      limbs_[i] = static_cast<std::uint32_t>(x);
      carry = static_cast<std::uint32_t>(x >> 32);
    }
    // The 32 groups that CheckOid admits hold 224 bits, exactly seven limbs, so no carry is lost
    // for contents it has passed.
    if (carry != 0 && used_ < kLimbs) limbs_[used_++] = carry;
  }
  // Compares with a small value.
  bool Below(std::uint32_t n) const { return used_ == 0 || (used_ == 1 && limbs_[0] < n); }
  // Subtracts a small value; the caller made sure the result is not negative.
  void Subtract(std::uint32_t n) {
    std::uint64_t borrow = n;
    for (std::size_t i = 0; i < used_ && borrow != 0; ++i) {
      const std::uint64_t limb = limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(limb - borrow);
      borrow = limb < borrow ? 1 : 0;
    }
    // The borrow can clear the top limb, and Below relies on used_ not counting zero limbs at the
    // top.
    trim();
  }
  // Appends the decimal digits, nine at a time by repeated division (each
  // group but the most significant one written with its leading zeros).
  void AppendDecimal(std::string& out) {
    char digits[kLimbs * 10 + 9];
    std::size_t n = 0;
    // Each round divides the whole number by 10^9 and stores the remainder's digits in reverse.
    // For 1000000007 the first round stores 7 and eight zeros, the second stores 1. Running at
    // least once, with k == 0 allowed, prints zero as "0". The value is used up afterwards.
    do {
      std::uint64_t rem = 0;
      for (std::size_t i = used_; i-- > 0;) {
        const std::uint64_t x = (rem << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(x / 1000000000u);
        rem = x % 1000000000u;
      }
      trim();
      for (int k = 0; k < 9 && (used_ != 0 || rem != 0 || k == 0); ++k) {
        digits[n++] = static_cast<char>('0' + rem % 10);
        rem /= 10;
      }
    } while (used_ != 0);
    while (n > 0)
      out.push_back(digits[--n]);
  }

 private:
  static constexpr std::size_t kLimbs = (kMaxOidArcBytes * 7 + 31) / 32;
  void trim() {
    while (used_ > 0 && limbs_[used_ - 1] == 0)
      --used_;
  }
  std::uint32_t limbs_[kLimbs] = {};
  // Limbs in use. Zero is represented by 0, and otherwise the limb at used_ - 1 is not zero.
  std::size_t used_ = 0;
};

}  // namespace

std::string OidToString(ByteView v) {
  if (!CheckOid(v).ok()) return {};
  std::string out;
  bool first = true;
  ArcValue arc;
  for (std::uint8_t b : v) {
    // Contents 88 37 build 8 * 128 + 55 = 1079. As the first sub-identifier that is 80 or more, so
    // "2." is written and 999 remains, giving "2.999".
    arc.Push7(b);
    if (b & 0x80) continue;
    if (first) {
      // X.690 8.19.4: the first subidentifier is 40 * X + Y, and Y is below
      // 40 unless X is 2.
      first = false;
      if (arc.Below(40)) {
        out += "0.";
      } else if (arc.Below(80)) {
        out += "1.";
        arc.Subtract(40);
      } else {
        out += "2.";
        arc.Subtract(80);
      }
    } else {
      out.push_back('.');
    }
    arc.AppendDecimal(out);
    arc = ArcValue();
  }
  return out;
}

bool OidFromString(std::string_view dotted, Bytes& out) {
  out.clear();
  std::vector<uint64_t> arcs;
  std::size_t i = 0;
  // The <= lets a trailing dot, or an empty text, yield one more empty part, which is then
  // refused.
  while (i <= dotted.size()) {
    std::size_t j = dotted.find('.', i);
    if (j == std::string_view::npos) j = dotted.size();
    std::string_view part = dotted.substr(i, j - i);
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    uint64_t v = 0;
    // Signs and spaces do not parse, and an arc that does not fit 64 bits is an error. This range
    // is narrower than what OidToString can print.
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (ec != std::errc() || p != part.data() + part.size()) return false;
    arcs.push_back(v);
    i = j + 1;
  }
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return false;
  // Keeps the sum 2 * 40 + arcs[1] from wrapping around. Nothing is written before this point, so
  // out is empty on every false return.
  if (arcs[1] > UINT64_MAX - 80) return false;
  auto put = [&](uint64_t v) {
    // Ten groups of seven bits are enough for 64 bits. 840 is stored as 48, 06 and written in
    // reverse as 86 48, with the continuation bit on all but the last byte.
    std::uint8_t tmp[10];
    int n = 0;
    do {
      tmp[n++] = v & 0x7f;
      v >>= 7;
    } while (v);
    while (n--)
      out.push_back(static_cast<std::uint8_t>(tmp[n] | (n ? 0x80 : 0)));
  };
  put(arcs[0] * 40 + arcs[1]);
  for (std::size_t k = 2; k < arcs.size(); ++k)
    put(arcs[k]);
  return true;
}

Oid::Oid(std::string_view dotted) {
  bool ok = OidFromString(dotted, bytes);
  (void)ok;
}

namespace {

bool TwoDigits(ByteView v, std::size_t pos, int& out) {
  if (pos + 2 > v.size()) return false;
  if (v[pos] < '0' || v[pos] > '9' || v[pos + 1] < '0' || v[pos + 1] > '9') return false;
  out = (v[pos] - '0') * 10 + (v[pos + 1] - '0');
  return true;
}

Result<Instant> FinishTime(int64_t year, ByteView v, std::size_t pos) {
  int mo, d, h, mi, s;
  // The order matters: each TwoDigits checks its own bounds, and the exact size is confirmed
  // before the Z is read at pos + 10.
  if (!TwoDigits(v, pos, mo) || !TwoDigits(v, pos + 2, d) || !TwoDigits(v, pos + 4, h) ||
      !TwoDigits(v, pos + 6, mi) || !TwoDigits(v, pos + 8, s) || v.size() != pos + 11 ||
      v[pos + 10] != 'Z')
    return Malformed("invalid time");
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is validated before it indexes the table. February loses a day outside leap years,
  // so 29 February 2023 fails against 28. A second of 60 is refused too.
  if (mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] - (mo == 2 && !leap) || h > 23 ||
      mi > 59 || s > 59)
    return Malformed("invalid time");
  return Instant::FromCivil({year, mo, d, h, mi, s, 0});
}

}  // namespace

Result<Instant> ParseUtcTime(ByteView v) {
  int yy;
  if (!TwoDigits(v, 0, yy)) return Malformed("invalid time");
  // 49 becomes 2049 and 50 becomes 1950.
  return FinishTime(yy < 50 ? 2000 + yy : 1900 + yy, v, 2);
}

Result<Instant> ParseGeneralizedTime(ByteView v) {
  int hi, lo;
  if (!TwoDigits(v, 0, hi) || !TwoDigits(v, 2, lo)) return Malformed("invalid time");
  return FinishTime(hi * 100 + lo, v, 4);
}

// ---- Writer ----------------------------------------------------------------

Bytes EncodeLength(std::size_t length) {
  Bytes out;
  if (length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
    return out;
  }
  // Collects the octets from the low end and writes them reversed: 300 becomes 82 01 2c.
  std::uint8_t tmp[sizeof(std::size_t)];
  int n = 0;
  while (length) {
    tmp[n++] = static_cast<std::uint8_t>(length & 0xff);
    length >>= 8;
  }
  out.push_back(static_cast<std::uint8_t>(0x80 | n));
  while (n--)
    out.push_back(tmp[n]);
  return out;
}

namespace {

std::size_t lengthOctets(std::size_t length) {
  // Has to agree with the number of octets EncodeLength writes (300 gives 3), since tlvOf reserves
  // by it; too small a count would make the buffer reallocate and leave a copy behind.
  std::size_t n = 1;
  if (length >= 0x80)
    for (; length; length >>= 8)
      ++n;
  return n;
}

// tag || length || the parts, written into one buffer reserved to its final
// size, so that no temporary copy of the contents is made or freed.
template <class Out>
Out tlvOf(std::uint8_t tag, std::initializer_list<ByteView> parts) {
  std::size_t length = 0;
  for (ByteView p : parts)
    length += p.size();
  Out out;
  out.reserve(1 + lengthOctets(length) + length);
  out.push_back(tag);
  const Bytes len = EncodeLength(length);
  out.insert(out.end(), len.begin(), len.end());
  for (ByteView p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A non-negative INTEGER from big-endian magnitude bytes, in one buffer.
template <class Out>
Out unsignedIntegerOf(ByteView magnitude) {
  std::size_t i = 0;
  while (i < magnitude.size() && magnitude[i] == 0)
    ++i;
  static constexpr std::uint8_t kZero[] = {0};
  const ByteView digits = magnitude.subspan(i);
  // Zero has no digits left and needs the 00 as its content (02 01 00). A set top bit needs it to
  // stay positive: 80 becomes 02 02 00 80.
  const bool pad = digits.empty() || (digits[0] & 0x80);
  return tlvOf<Out>(kInteger, {pad ? ByteView(kZero) : ByteView(), digits});
}

}  // namespace

Bytes Tlv(std::uint8_t tag, ByteView contents) {
  return tlvOf<Bytes>(tag, {contents});
}

Bytes Concat(std::initializer_list<ByteView> parts) {
  Bytes out;
  std::size_t n = 0;
  for (ByteView p : parts)
    n += p.size();
  out.reserve(n);
  for (ByteView p : parts)
    Append(out, p);
  return out;
}

Bytes Sequence(std::initializer_list<ByteView> elements) {
  return tlvOf<Bytes>(kSequence, elements);
}

Bytes Sequence(const std::vector<Bytes>& elements) {
  Bytes body;
  for (const Bytes& e : elements)
    Append(body, e);
  return Tlv(kSequence, body);
}

SecretBytes SecretTlv(std::uint8_t tag, std::initializer_list<ByteView> contents) {
  // The parts go straight into the secret buffer. Joining them with Concat first would put them in
  // an ordinary Bytes.
  return SecretBytes(tlvOf<SecretBuffer>(tag, contents));
}

SecretBytes SecretSequence(std::initializer_list<ByteView> elements) {
  return SecretBytes(tlvOf<SecretBuffer>(kSequence, elements));
}

SecretBytes SecretUnsignedInteger(ByteView magnitude) {
  return SecretBytes(unsignedIntegerOf<SecretBuffer>(magnitude));
}

Bytes Set(std::initializer_list<ByteView> elements) {
  return Tlv(kSet, Concat(elements));
}

Bytes SetOf(std::vector<Bytes> elements) {
  // DER orders SET OF by the encodings as octet strings (X.690 §11.6).
  std::sort(elements.begin(), elements.end(), [](const Bytes& a, const Bytes& b) {
    std::size_t n = std::min(a.size(), b.size());
    // memcmp is skipped for n == 0 because an empty vector may return a null pointer.
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
  });
  Bytes body;
  for (const Bytes& e : elements)
    Append(body, e);
  return Tlv(kSet, body);
}

Bytes Integer(int64_t value) {
  std::uint8_t tmp[8];
  for (int i = 0; i < 8; ++i)
    tmp[7 - i] = static_cast<std::uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  int start = 0;
  // Drops bytes that only repeat the sign, by the same test as CheckInteger, and keeps at least
  // one. 128 ends up as 00 80, -1 as ff and 0 as 00.
  while (start < 7 && ((tmp[start] == 0x00 && !(tmp[start + 1] & 0x80)) ||
                       (tmp[start] == 0xff && (tmp[start + 1] & 0x80))))
    ++start;
  return Tlv(kInteger, ByteView(tmp + start, 8 - start));
}

Bytes UnsignedInteger(ByteView magnitude) {
  return unsignedIntegerOf<Bytes>(magnitude);
}

Bytes OctetString(ByteView contents) {
  return Tlv(kOctetString, contents);
}

Bytes BitStringBytes(ByteView contents) {
  static constexpr std::uint8_t kNoUnusedBits[] = {0};
  return tlvOf<Bytes>(kBitString, {kNoUnusedBits, contents});
}

Bytes ObjectIdentifier(const Oid& oid) {
  return Tlv(kOid, oid.bytes);
}
Bytes Null() {
  return Bytes{kNull, 0x00};
}
Bytes Boolean(bool v) {
  // True has to be ff, the only true value ReadBoolean accepts.
  return Bytes{kBoolean, 0x01, static_cast<std::uint8_t>(v ? 0xff : 0x00)};
}
Bytes Explicit(int n, ByteView inner) {
  // n has to be 0 to 30: with 31 the tag would be 0xbf, which announces a multi-byte tag number.
  return Tlv(ContextConstructed(n), inner);
}
Bytes Utf8String(std::string_view s) {
  return Tlv(kUtf8String, AsBytes(s));
}
Bytes PrintableString(std::string_view s) {
  return Tlv(kPrintableString, AsBytes(s));
}
Bytes BmpString(ByteView utf16be) {
  return Tlv(kBmpString, utf16be);
}

}  // namespace olvanta::der
