/*
 * Checks the DER reader and writer against byte strings written out as hex. Malformed elements go
 * through a parameterised test that tries the generic read first and then the read for the
 * element's type, while the remaining tests cover nested reading, integers, object identifiers,
 * times and the writer's exact output. Readers consume their input as they go, so the order of
 * reads in a test follows the layout of the bytes. Several tests run both directions, encoding a
 * value and reading it back, so that the two sides must agree.
 */
#include "certs/der/der.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace olvanta::der {
namespace {

using olvanta::testing::Hex;

// The name doubles as the test name suffix, so it must be unique and made of letters, digits or
// underscores.
struct BadCase {
  const char* name;
  const char* hex;
};

class RejectsMalformed : public ::testing::TestWithParam<BadCase> {};

// Two stages: ReadAny with ExpectEnd catches bad tags, bad lengths and leftover bytes, and only
// input that passes both goes to the typed read. Input rejected at either stage satisfies the
// test.
TEST_P(RejectsMalformed, AsOneElement) {
  Bytes b = Hex(GetParam().hex);
  Reader r(b);
  auto e = r.ReadAny();
  // ExpectEnd is asked only if ReadAny succeeded. For TrailingByte, 05 00 is a complete element
  // and the remaining 00 makes ExpectEnd fail.
  bool failed = !e.ok() || !r.ExpectEnd().ok();
  if (!failed) {
    // Primitive contents that need their own checks.
    Reader inner(b);
    // Indexing is allowed only because ReadAny has accepted an element, so b is not empty. A tag
    // without a branch leaves failed false, so a new case with another tag must fail in the first
    // stage or get its own branch.
    switch (b[0]) {
      case kBoolean:
        failed = !inner.ReadBoolean().ok();
        break;
      case kInteger:
        failed = !inner.ReadInteger().ok();
        break;
      case kBitString:
        failed = !inner.ReadBitString().ok();
        break;
      case kOid:
        failed = !inner.ReadOid().ok();
        break;
      case kNull:
        failed = !inner.ReadNull().ok();
        break;
    }
  }
  EXPECT_TRUE(failed) << GetParam().name;
}

// Many cases break DER's rule of one shortest encoding. LongFormForShortLength writes length 1 as
// 81 01 where 01 would do, and IntegerLeadingFF writes -128 as ff 80 where 80 is enough.
// BitStringNonZeroPadding declares one unused bit, yet the last bit of ff is set.
INSTANTIATE_TEST_SUITE_P(
    Der, RejectsMalformed,
    ::testing::Values(BadCase{"Empty", ""}, BadCase{"TagOnly", "30"},
                      BadCase{"IndefiniteLength",
                              "3080020101"
                              "0000"},
                      BadCase{"LongFormForShortLength", "30810100"},
                      BadCase{"LengthWithLeadingZero", "3082000101"},
                      BadCase{"LengthBeyondData", "300500"},
                      BadCase{"HugeLengthCount", "308f0101010101010101010101010101"},
                      BadCase{"EightByteLength", "3088ffffffffffffffff"},
                      BadCase{"MultiByteTag", "1f2100"}, BadCase{"TrailingByte", "050000"},
                      BadCase{"BooleanNotCanonical", "010101"}, BadCase{"BooleanEmpty", "0100"},
                      BadCase{"IntegerEmpty", "0200"}, BadCase{"IntegerLeadingZero", "02020001"},
                      BadCase{"IntegerLeadingFF", "0202ff80"}, BadCase{"BitStringEmpty", "0300"},
                      BadCase{"BitStringUnused8", "030208ff"},
                      BadCase{"BitStringUnusedWithoutBits", "030101"},
                      BadCase{"BitStringNonZeroPadding", "030201ff"}, BadCase{"OidEmpty", "0600"},
                      BadCase{"OidPadded", "0603808101"}, BadCase{"OidTruncated", "060281"},
                      // An arc of 33 encoded bytes (2^224 and above), first or later.
                      BadCase{"OidArcBeyondLimit",
                              "0622"
                              "2a81"
                              "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                              "7f"},
                      BadCase{"OidFirstArcBeyondLimit",
                              "0621"
                              "81"
                              "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                              "7f"},
                      BadCase{"NullWithContents", "050100"}),
    [](const auto& info) { return std::string(info.param.name); });

// The outer length 0c is 12: three bytes for the INTEGER, four for the OCTET STRING and five for
// the [0] element.
TEST(Der, ReadsNestedStructure) {
  // SEQUENCE { INTEGER 3, OCTET STRING 'ab', [0] { BOOLEAN TRUE } }
  Bytes b =
      Hex("300c020103040261"
          "62a0030101ff");
  Reader r(b);
  auto seq = r.ReadNested(kSequence);
  ASSERT_TRUE(seq.ok()) << seq.error().Message();
  EXPECT_EQ(*seq->ReadInt64(), 3);
  EXPECT_EQ(AsChars(*seq->ReadOctetString()), "ab");
  // Asking for [1] where [0] comes next must report absence without consuming anything, or the
  // ReadNested below would miss its element.
  auto absent = seq->ReadOptional(ContextConstructed(1));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  auto ctx = seq->ReadNested(ContextConstructed(0));
  ASSERT_TRUE(ctx.ok());
  EXPECT_TRUE(*ctx->ReadBoolean());
  EXPECT_TRUE(ctx->ExpectEnd().ok());
  EXPECT_TRUE(seq->ExpectEnd().ok());
  EXPECT_TRUE(r.ExpectEnd().ok());
}

TEST(Der, IntegersRoundTrip) {
  // The values sit on both sides of the points where the encoding grows: 127 fits in 7f but 128
  // needs 00 80, and -128 fits in 80 but -129 needs ff 7f. The list type is spelled out because
  // the literals have different types and could not be deduced together.
  for (int64_t v : std::initializer_list<int64_t>{0, 1, 127, 128, 255, 256, -1, -128, -129,
                                                  INT64_MAX, INT64_MIN}) {
    Bytes enc = Integer(v);
    Reader r(enc);
    auto back = r.ReadInt64();
    ASSERT_TRUE(back.ok()) << v;
    EXPECT_EQ(*back, v);
  }
  // Both leading zeros are stripped, then one is put back because a1 has its top bit set and would
  // read as negative, giving three content bytes. Empty input encodes zero, and IntegerMagnitude
  // removes the sign byte again.
  EXPECT_EQ(HexLower(UnsignedInteger(Hex("0000a1b2"))), "020300a1b2");
  EXPECT_EQ(HexLower(UnsignedInteger({})), "020100");
  EXPECT_EQ(HexLower(IntegerMagnitude(Hex("00a1b2"))), "a1b2");
  // Nine bytes holding 2^64, one more than 64 bits can represent.
  EXPECT_FALSE(IntegerToInt64(Hex("010000000000000000")).ok());
}

TEST(Der, OidText) {
  struct {
    const char* dotted;
    const char* hex;
  } cases[] = {
      {"1.2.840.113549.1.1.11", "2a864886f70d01010b"},
      {"2.5.29.37.0", "551d2500"},
      {"0.9.2342.19200300.100.1.25", "0992268993f22c640119"},
      {"2.999.3", "883703"},
  };
  // Each pair is checked in both directions. In 2.999.3 the first two arcs merge into 2 * 40 + 999
  // = 1079, which is 8 * 128 + 55 and so becomes 88 37; under arc 2 the second arc may exceed 39.
  for (const auto& c : cases) {
    Bytes enc;
    ASSERT_TRUE(OidFromString(c.dotted, enc)) << c.dotted;
    EXPECT_EQ(HexLower(enc), c.hex) << c.dotted;
    EXPECT_EQ(OidToString(Hex(c.hex)), c.dotted);
  }
  // Arcs beyond 64 bits are printed exactly (UUID-based OIDs).
  EXPECT_EQ(OidToString(Hex("6983f09da7ebcfdee0c7a1a7b2c0948cc8f9d776")),
            "2.25.329800735698586629295641978511506172918");
  // Ten continuation groups follow the leading 15, so the first sub-identifier is 15 * 2^70; 80 is
  // taken off for arc 2.
  EXPECT_EQ(OidToString(Hex("8f80808080808080808000")), "2.17708874310761169551280");
  // The longest arcs accepted: 32 encoded bytes, 2^224 - 1, as a later arc
  // and as the first sub-identifier (2.X, X = 2^224 - 81).
  const std::string maxArc(62, 'f');
  EXPECT_EQ(OidToString(Hex("2a" + maxArc + "7f")),
            "1.2.26959946667150639794667015087019630673637144422540572481103610249215");
  EXPECT_EQ(OidToString(Hex(maxArc + "7f")),
            "2.26959946667150639794667015087019630673637144422540572481103610249135");
  // Groups of nine digits keep their inner zeros: 10^18 and 2^64.
  EXPECT_EQ(OidToString(Hex("2a8df0add6babb908000")), "1.2.1000000000000000000");
  EXPECT_EQ(OidToString(Hex("2a82808080808080808000")), "1.2.18446744073709551616");
  // The first byte is split by 40: 00 gives 0.0, while hex 50 is 80 and gives 2.0, the lowest
  // value under arc 2.
  EXPECT_EQ(OidToString(Hex("00")), "0.0");
  EXPECT_EQ(OidToString(Hex("5000")), "2.0.0");
  // What CheckOid refuses has no text.
  for (const char* bad : {"", "2a86", "2a8001",
                          "81"
                          "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                          "7f"})
    EXPECT_EQ(OidToString(Hex(bad)), "") << bad;
  Bytes junk;
  // Refused in turn: empty text, a single arc, a first arc above 2, a second arc above 39 under
  // arc 1, an empty arc, a leading zero and a trailing dot.
  for (const char* bad : {"", "1", "3.1", "1.40", "1..2", "1.02", "1.2."})
    EXPECT_FALSE(OidFromString(bad, junk)) << bad;
}

TEST(Der, Times) {
  // UTCTime has two-digit years: 49 is the last one read as 20xx and 50 the first read as 19xx.
  EXPECT_EQ(ParseUtcTime(AsBytes("491231235959Z"))->Rfc3339(), "2049-12-31T23:59:59Z");
  EXPECT_EQ(ParseUtcTime(AsBytes("500101000000Z"))->Rfc3339(), "1950-01-01T00:00:00Z");
  EXPECT_EQ(ParseGeneralizedTime(AsBytes("99991231235959Z"))->Rfc3339(), "9999-12-31T23:59:59Z");
  // Missing seconds, missing Z, an offset in place of Z, 30 February, hour 24 with minute 60, and
  // a letter among the digits.
  for (const char* bad : {"4912312359Z", "491231235959", "491231235959+0000", "490230000000Z",
                          "491231246000Z", "49123123595aZ"})
    EXPECT_FALSE(ParseUtcTime(AsBytes(bad)).ok()) << bad;
  EXPECT_FALSE(ParseGeneralizedTime(AsBytes("20250101000000.5Z")).ok());
  EXPECT_TRUE(ParseGeneralizedTime(AsBytes("20240229000000Z")).ok());
  // 2100 is divisible by 100 but not by 400, so it has no 29 February, unlike 2024 above.
  EXPECT_FALSE(ParseGeneralizedTime(AsBytes("21000229000000Z")).ok());
}

TEST(Der, WriterLayout) {
  EXPECT_EQ(HexLower(Sequence({Integer(3), Null()})),
            "3005020103"
            "0500");
  // 7f is the largest length in short form; from 80 on, a first byte gives the number of length
  // bytes, 81 for one and 82 for two.
  EXPECT_EQ(HexLower(EncodeLength(0x7f)), "7f");
  EXPECT_EQ(HexLower(EncodeLength(0x80)), "8180");
  EXPECT_EQ(HexLower(EncodeLength(0x1234)), "821234");
  // The elements are passed in the wrong order on purpose: DER sorts a SET OF by encoded bytes,
  // and 04 01 aa comes before 04 02 bb bb.
  EXPECT_EQ(HexLower(SetOf({Hex("0402bbbb"), Hex("0401aa")})),
            "310704"
            "01aa0402bbbb");
  // 300 is hex 012c, so the length needs two bytes after 82 and the long form is also exercised
  // when reading.
  Bytes big(300, 0x41);
  Bytes enc = OctetString(big);
  auto back = ParseOne(enc, kOctetString);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->contents.size(), 300u);
}

}  // namespace
}  // namespace olvanta::der
