/*
 * Checks the basic helpers for errors, hex, time and text against fixed expected values. Ordinary
 * input is paired with its edges: both ends of the year range, differences too large for 64 bits,
 * malformed dates and hex, and bytes that are not valid UTF-8. The tests share no changing state,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/base/text.h"
#include "certs/base/time.h"

namespace olvanta {
namespace {

const ErrorKind kTestKind{"test"};

TEST(Error, KindSurvivesWrapping) {
  Error e("inner", &kTestKind);
  Error w = e.Wrap("outer: ");
  EXPECT_TRUE(w.Is(kTestKind));
  EXPECT_EQ(w.Message(), "outer: inner");
  // Same text, no kind: identity, not text, decides.
  EXPECT_FALSE(Error("inner").Is(kTestKind));
}

TEST(Hex, Forms) {
  const Bytes b{0x00, 0x0A, 0xFF};
  EXPECT_EQ(HexColon(b), "00:0A:FF");
  EXPECT_EQ(HexColon({}), "");
  EXPECT_EQ(HexLower(b), "000aff");
  Bytes back;
  ASSERT_TRUE(DecodeHex("000AfF", back));
  EXPECT_EQ(back, b);
  // An odd number of digits is refused, and so is a character that is not a hex digit.
  EXPECT_FALSE(DecodeHex("0", back));
  EXPECT_FALSE(DecodeHex("0g", back));
}

TEST(Instant, CivilRoundTripAcrossRange) {
  for (int64_t year : {0LL, 1950LL, 1969LL, 1970LL, 2000LL, 2038LL, 2100LL, 9999LL}) {
    CivilTime c{year, 12, 31, 23, 59, 59, 0};
    CivilTime back = Instant::FromCivil(c).ToCivil();
    EXPECT_EQ(back.year, year);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 31);
    EXPECT_EQ(back.second, 59);
  }
  EXPECT_EQ(Instant::FromCivil({1970, 1, 1}).UnixSeconds(), 0);
  // The day after 29 February 2000: 10957 days to 2000-01-01 plus 31 and 29 make 11017, times
  // 86400 seconds.
  EXPECT_EQ(Instant::FromCivil({2000, 3, 1}).UnixSeconds(), 951868800);
}

TEST(Instant, NanosSinceClamps) {
  Instant a = Instant::FromCivil({9999, 12, 31, 23, 59, 59});
  Instant b = Instant::FromCivil({2025, 1, 1});
  // Almost 8000 years exceed the roughly 292 that 64-bit nanoseconds can hold, so the result stops
  // at the limit instead of wrapping.
  EXPECT_EQ(a.NanosSince(b), INT64_MAX);
  EXPECT_EQ(b.NanosSince(a), INT64_MIN);
  // Borrows across the second: 1000000005 - 999999999 = 6.
  EXPECT_EQ(Instant::FromUnix(1, 5).NanosSince(Instant::FromUnix(0, 999999999)), 6);
}

TEST(Instant, Rfc3339) {
  auto t = Instant::ParseRfc3339("2025-03-07T10:05:00.5+01:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Rfc3339(), "2025-03-07T09:05:00.5Z");
  EXPECT_EQ(t->TruncateToSecond().Rfc3339(), "2025-03-07T09:05:00Z");
  EXPECT_EQ(t->DateMinute(), "2025-03-07 09:05");
  for (const char* bad : {"2025-03-07", "2025-02-30T00:00:00Z", "2025-03-07T09:05:00",
                          "2025-03-07T09:05:00Zjunk", "2025-13-01T00:00:00Z"})
    EXPECT_FALSE(Instant::ParseRfc3339(bad)) << bad;
}

}  // namespace
}  // namespace olvanta

namespace olvanta {
namespace {

// Readable UTF-8 is kept, while control characters, invisible code points and invalid bytes become
// escapes. The nul case passes its length, since the string would otherwise end at the nul.
TEST(Quote, EscapesLikeMessageTemplates) {
  struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"PUBLIC KEY", "\"PUBLIC KEY\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\n", "\"tab\\there\\n\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\x7f", "\"\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", "\"bad\\xff\""},
      {"soft\xc2\xad", "\"soft\\u00ad\""},
      {"line\xe2\x80\xa8", "\"line\\u2028\""},
      {"arabic\xd8\x80", "\"arabic\\u0600\""},
      {"tag\xf3\xa0\x80\x81", "\"tag\\U000e0001\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Quote(c.in), c.out);
}

TEST(Utf8, CountsCodePoints) {
  EXPECT_EQ(CountCodePoints("abc"), 3u);
  EXPECT_EQ(CountCodePoints("\xc3\xa4\xc3\xb6"), 2u);
  EXPECT_EQ(CountCodePoints("\xf0\x9f\x98\x80"), 1u);
  EXPECT_EQ(CountCodePoints("\xed\xa0\x80"), 3u);  // a surrogate is three invalid bytes
  std::string s;
  AppendUtf8(s, 0x1f600);
  EXPECT_EQ(s, "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace olvanta
