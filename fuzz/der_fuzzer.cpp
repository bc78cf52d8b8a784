// The strict DER reader: walks every element of the input, reads each
// primitive by its tag, and checks that what is accepted is canonical: the
// element re-encoded from its tag and contents gives the same bytes, an OID
// printed and parsed again gives the same contents, a time printed again
// gives the same text.
#include <cstdio>

#include "certs/der/der.h"
#include "fuzz_support.h"

namespace {

using namespace olvanta;

std::string TimeText(Instant t, bool utc) {
  CivilTime c = t.ToCivil();
  char buf[32];
  if (utc) {
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02dZ", static_cast<int>(c.year % 100),
                  c.month, c.day, c.hour, c.minute, c.second);
  } else {
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02dZ", static_cast<int>(c.year), c.month,
                  c.day, c.hour, c.minute, c.second);
  }
  return buf;
}

void Primitive(const der::Element& e) {
  switch (e.tag) {
    case der::kInteger:
      if (der::CheckInteger(e.contents).ok()) {
        auto v = der::IntegerToInt64(e.contents);
        if (v.ok()) FUZZ_CHECK(Equal(der::Integer(*v), e.full));
        if (!der::IntegerIsNegative(e.contents)) {
          FUZZ_CHECK(Equal(der::UnsignedInteger(der::IntegerMagnitude(e.contents)), e.full));
        }
      }
      break;
    case der::kOid:
      if (der::CheckOid(e.contents).ok()) {
        std::string dotted = der::OidToString(e.contents);
        Bytes again;
        if (der::OidFromString(dotted, again)) FUZZ_CHECK(Equal(again, e.contents));
      }
      break;
    case der::kUtcTime: {
      auto t = der::ParseUtcTime(e.contents);
      if (t.ok()) FUZZ_CHECK(TimeText(*t, true) == AsChars(e.contents));
      break;
    }
    case der::kGeneralizedTime: {
      auto t = der::ParseGeneralizedTime(e.contents);
      if (t.ok()) FUZZ_CHECK(TimeText(*t, false) == AsChars(e.contents));
      break;
    }
    default:
      break;
  }
  // The typed readers over the element alone.
  der::Reader r(e.full);
  switch (e.tag) {
    case der::kBoolean: {
      auto b = r.ReadBoolean();
      if (b.ok()) FUZZ_CHECK(Equal(der::Boolean(*b), e.full));
      break;
    }
    case der::kBitString: {
      auto b = r.ReadBitString();
      if (b.ok() && b->unusedBits == 0) FUZZ_CHECK(Equal(der::BitStringBytes(b->bytes), e.full));
      break;
    }
    case der::kNull:
      (void)r.ReadNull();
      break;
    case der::kInteger:
      (void)r.ReadInt64();
      break;
    case der::kOid:
      (void)r.ReadOid();
      break;
    default:
      break;
  }
}

void Walk(ByteView data, int depth) {
  der::Reader r(data);
  while (!r.AtEnd()) {
    auto e = r.ReadAny();
    if (!e.ok()) return;
    FUZZ_CHECK(!e->full.empty() && e->full.data() >= data.data() &&
               e->full.data() + e->full.size() <= data.data() + data.size());
    FUZZ_CHECK(e->contents.data() + e->contents.size() == e->full.data() + e->full.size());
    // DER has exactly one encoding of a length: re-encoding gives the input.
    FUZZ_CHECK(Equal(der::Tlv(e->tag, e->contents), e->full));
    if ((e->tag & 0x20) && depth < 64) {
      Walk(e->contents, depth + 1);
    } else {
      Primitive(*e);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  Walk(in, 0);
  // The whole input as one element of its own tag, and as a nested reader.
  if (size > 0) {
    auto one = der::ParseOne(in, data[0]);
    if (one.ok()) FUZZ_CHECK(one->full.size() == size);
    der::Reader r(in);
    auto nested = r.ReadNested(data[0]);
    if (nested.ok()) {
      while (!nested->AtEnd()) {
        if (!nested->ReadAny().ok()) break;
      }
      (void)nested->ExpectEnd();
    }
  }
  return 0;
}
