/*
 * Tests the Base64 decoder and encoder, the recogniser for bare Base64 and the PEM reader and
 * writer in three ways: tables of named inputs with expected results, comparison with files
 * written by openssl, and random documents checked against a second, simpler reader. The tables
 * feed parameterised tests, whose names come from the first column. ReferenceFind holds the PEM
 * rules in their plainest form but decodes bodies with Base64DecodeSkippingSpace, so the random
 * comparison leans on that decoder's own tests. A change to the rules for locating blocks has to
 * be made in the tables and in ReferenceFind together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "certs/codec/base64.h"
#include "certs/codec/pem.h"
#include "test_support.h"

namespace olvanta::codec {
namespace {

std::string Fixture(const std::string& name) {
  return testing::ReadFileText(testing::TestData("codec/" + name));
}

// Replaces each occurrence from left to right. The search resumes after the inserted text, so
// turning "\n" into "\r\n" does not find its own output again. from must not be empty, since an
// empty string matches everywhere and the loop would not end.
std::string Replace(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) {
    s.replace(i, from.size(), to);
  }
  return s;
}

// --- Base64 -----------------------------------------------------------------

struct Base64Case {
  const char* name;
  std::string text;
  bool valid;
  std::string decoded;  // when valid
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Base64Case. Failures then show the case name and not a dump of the struct.
void PrintTo(const Base64Case& c, std::ostream* os) {
  *os << c.name;
}

class Base64Strict : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Strict, Decodes) {
  const Base64Case& c = GetParam();
  std::optional<Bytes> got = Base64Decode(c.text);
  ASSERT_EQ(got.has_value(), c.valid);
  if (c.valid) {
    EXPECT_EQ(AsChars(*got), c.decoded);
  }
}

// Names become test names, so they must be unique and made of letters, digits or underscores. The
// encoder test below also selects rows by the prefix "Rfc4648", which therefore belongs on rows
// whose text is exactly what the encoder writes. "QR==" is not such a row: its bits 010000 010001
// give the byte 01000001, "A", and the last four bits 0001 are dropped, while encoding "A" leaves
// them zero and gives "QQ==".
const Base64Case kBase64Cases[] = {
    // RFC 4648 section 10 test vectors.
    {"Rfc4648Empty", "", true, ""},
    {"Rfc4648F", "Zg==", true, "f"},
    {"Rfc4648Fo", "Zm8=", true, "fo"},
    {"Rfc4648Foo", "Zm9v", true, "foo"},
    {"Rfc4648Foob", "Zm9vYg==", true, "foob"},
    {"Rfc4648Fooba", "Zm9vYmE=", true, "fooba"},
    {"Rfc4648Foobar", "Zm9vYmFy", true, "foobar"},
    {"PlusAndSlash", "+/+/", true, "\xFB\xFF\xBF"},
    // Non-zero bits under the padding: accepted, as openssl and Python do.
    {"NonCanonicalPadBits", "QR==", true, "A"},
    {"NonCanonicalPadBitsTwoBytes", "QUF=", true, "AA"},
    {"MissingPadding", "Zg", false, ""},
    {"ShortPadding", "Zg=", false, ""},
    {"ExcessPadding", "Zg===", false, ""},
    {"PaddingAlone", "====", false, ""},
    {"ThreePads", "Z===", false, ""},
    {"PadOnFullGroup", "Zm9v=", false, ""},
    {"PadInMiddleOfGroup", "Z=g=", false, ""},
    {"SymbolAfterPad", "Zg=a", false, ""},
    {"DataAfterPaddedGroup", "Zg==Zg==", false, ""},
    {"TruncatedGroup", "Zm9vY", false, ""},
    {"UrlSafeMinus", "-_-_", false, ""},
    {"UrlSafeInText", "ab-c", false, ""},
    {"WhiteSpaceNotAllowed", "Zm9v\n", false, ""},
    {"NonAscii", "Zm9\xC3", false, ""},
    {"NulByte", std::string("Zm9\0", 4), false, ""},
};

INSTANTIATE_TEST_SUITE_P(Codec, Base64Strict, ::testing::ValuesIn(kBase64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Base64, EncodeMatchesRfcVectorsAndRoundTrips) {
  for (const Base64Case& c : kBase64Cases) {
    if (c.valid && std::string_view(c.name).starts_with("Rfc4648")) {
      EXPECT_EQ(Base64Encode(AsBytes(c.decoded)), c.text) << c.name;
    }
  }
  Bytes all(256);
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<uint8_t>(i);
  // Lengths 0 to 256 cover the three remainders on division by 3, that is no padding, two pads and
  // one pad.
  for (std::size_t n = 0; n <= all.size(); ++n) {
    ByteView part(all.data(), n);
    std::optional<Bytes> back = Base64Decode(Base64Encode(part));
    ASSERT_TRUE(back.has_value()) << n;
    EXPECT_TRUE(Equal(*back, part)) << n;
  }
}

TEST(Base64, SkippingSpaceIgnoresOnlyPemWhiteSpace) {
  EXPECT_EQ(Base64DecodeSkippingSpace(" Zm\t9v\r\nYm\nFy \n"),
            std::optional<Bytes>(ToBytes(AsBytes("foobar"))));
  // Space is removed before the padding is judged: "Zg= =" becomes "Zg==" and decodes.
  EXPECT_EQ(Base64DecodeSkippingSpace("Zg= =\n"), std::optional<Bytes>(ToBytes(AsBytes("f"))));
  EXPECT_FALSE(Base64DecodeSkippingSpace("Zm9v\vYmFy"));  // vertical tab is not skipped
  EXPECT_FALSE(Base64DecodeSkippingSpace("Zm9v\fYmFy"));
  // Dropping the line break does not make these two valid: the first becomes "Zg==Zg==", with data
  // after padding, and the second "Zg", without its padding.
  EXPECT_FALSE(Base64DecodeSkippingSpace("Zg==\nZg=="));
  EXPECT_FALSE(Base64DecodeSkippingSpace("Zg\n"));
}

// --- bareBase64 -------------------------------------------------------------

struct BareCase {
  const char* name;
  std::string text;
  bool bare;
};

void PrintTo(const BareCase& c, std::ostream* os) {
  *os << c.name;
}

class BareBase64Table : public ::testing::TestWithParam<BareCase> {};

TEST_P(BareBase64Table, Recognises) {
  // Just acceptance is compared here; the decoded bytes are checked against leaf.der in the test
  // below.
  EXPECT_EQ(BareBase64(AsBytes(GetParam().text)).has_value(), GetParam().bare);
}

// Each three bytes, or part of three, give four characters: 48 bytes give 64, 47 also give 64 with
// one "=", and 45 give 60. Three bytes 0xFB split into the six-bit values 62, 63, 47 and 59, hence
// "+/v7".
std::string B64Of(std::size_t n) {
  Bytes b(n, 0xFB);  // encodes to "+/v7" groups, so both special symbols appear
  return Base64Encode(b);
}

// The rows place the minimum between 60 characters, refused, and 64, accepted. Spaces do not count
// towards it: 60 symbols and 40 spaces are still too short, while two runs of 32 symbols split by
// a line break do add up. The 50-byte row keeps 67 symbols once its "=" is gone, which is long
// enough but not whole groups of four.
const BareCase kBareCases[] = {
    {"Exactly64Symbols", B64Of(48), true},
    {"SixtyFourWithPadding", B64Of(47), true},  // 63 symbols and one "="
    {"SixtySymbols", B64Of(45), false},
    {"ShortButPaddedOutWithSpace", B64Of(45) + std::string(40, ' '), false},
    {"SpacesTabsAndLineBreaks", " \t" + B64Of(24) + "\r\n" + B64Of(24) + "\n\t ", true},
    {"UrlSafeAlphabet", Replace(Replace(B64Of(48), "+", "-"), "/", "_"), false},
    {"PaddingRemoved", Replace(B64Of(50), "=", ""), false},
    {"OtherWhiteSpace", B64Of(24) + "\v" + B64Of(24), false},
    {"ByteOrderMark", "\xEF\xBB\xBF" + B64Of(48), false},
    {"TwoPaddedParts", B64Of(49) + B64Of(49), false},
};

INSTANTIATE_TEST_SUITE_P(Codec, BareBase64Table, ::testing::ValuesIn(kBareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// leaf.b64 is `openssl base64` of leaf.der (64 columns, LF).
TEST(BareBase64, DecodesOpensslBase64InEveryWrapping) {
  const Bytes der = testing::ReadFileBytes(testing::TestData("codec/leaf.der"));
  const std::string lf = Fixture("leaf.b64");
  const std::string oneLine = Replace(lf, "\n", "");
  std::string narrow;
  // Cuts the unwrapped text into 76-column lines; substr shortens the last piece by itself.
  for (std::size_t i = 0; i < oneLine.size(); i += 76)
    narrow += oneLine.substr(i, 76) + "\r\n";
  for (const std::string& text : {lf, Replace(lf, "\n", "\r\n"), oneLine, narrow}) {
    std::optional<Bytes> got = BareBase64(AsBytes(text));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, der);
  }
}

// --- PEM: files written by openssl -------------------------------------------

TEST(Pem, DecodesOpensslOutputToTheSameDer) {
  for (const char* name : {"leaf", "root"}) {
    SCOPED_TRACE(name);
    std::vector<PemBlock> blocks = FindPemBlocks(AsBytes(Fixture(std::string(name) + ".pem")));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].label, "CERTIFICATE");
    EXPECT_TRUE(blocks[0].headers.empty());
    EXPECT_EQ(blocks[0].data,
              testing::ReadFileBytes(testing::TestData(std::string("codec/") + name + ".der")));
  }
  std::vector<PemBlock> key = FindPemBlocks(AsBytes(Fixture("leaf_key.pem")));
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0].label, "RSA PRIVATE KEY");
  EXPECT_EQ(key[0].data, testing::ReadFileBytes(testing::TestData("codec/leaf_key.der")));
}

TEST(Pem, RecordsLegacyEncryptionHeaders) {
  const std::string text = Fixture("leaf_key_legacy_enc.pem");
  // The same exact header values are expected from the CRLF copy, so a carriage return must not
  // end up in one.
  for (const std::string& t : {text, Replace(text, "\n", "\r\n")}) {
    std::vector<PemBlock> blocks = FindPemBlocks(AsBytes(t));
    ASSERT_EQ(blocks.size(), 1u);
    const PemBlock& b = blocks[0];
    EXPECT_EQ(b.label, "RSA PRIVATE KEY");
    ASSERT_EQ(b.headers.size(), 2u);
    EXPECT_EQ(b.headers[0].first, "Proc-Type");
    EXPECT_EQ(b.headers[0].second, "4,ENCRYPTED");
    EXPECT_EQ(b.headers[1].first, "DEK-Info");
    EXPECT_TRUE(b.headers[1].second.starts_with("AES-128-CBC,"));
    EXPECT_TRUE(b.HasHeader("Proc-Type"));
    // Header names are looked up with their case.
    EXPECT_FALSE(b.HasHeader("proc-type"));
    EXPECT_EQ(b.data.size() % 16, 0u);  // AES-CBC ciphertext
  }
}

// The encoder's layout is the one openssl writes, byte for byte.
TEST(Pem, EncoderMatchesOpensslLayout) {
  // The whole file is compared, so these .pem fixtures must hold just the block, with no text
  // around it.
  for (const char* name : {"leaf", "root"}) {
    const Bytes der =
        testing::ReadFileBytes(testing::TestData(std::string("codec/") + name + ".der"));
    EXPECT_EQ(EncodePemBlock("CERTIFICATE", der), Fixture(std::string(name) + ".pem")) << name;
  }
  EXPECT_EQ(EncodePemBlock("RSA PRIVATE KEY",
                           testing::ReadFileBytes(testing::TestData("codec/leaf_key.der"))),
            Fixture("leaf_key.pem"));
}

TEST(Pem, EncoderLineLengthsAndRoundTrip) {
  // Without data there is no body line at all, not an empty one.
  EXPECT_EQ(EncodePemBlock("X", {}), "-----BEGIN X-----\n-----END X-----\n");
  // Several sizes sit around 48 bytes, which fill one 64-character line: 47 and 48 need one line,
  // while 49 give 68 characters and so two lines.
  for (std::size_t n : {1u, 47u, 48u, 49u, 96u, 1000u}) {
    Bytes der(n);
    for (std::size_t i = 0; i < n; ++i)
      der[i] = static_cast<uint8_t>(i * 7);
    const std::string pem = EncodePemBlock("PRIVATE KEY", der);
    EXPECT_EQ(pem.find('\r'), std::string::npos);
    ASSERT_TRUE(pem.ends_with("\n-----END PRIVATE KEY-----\n"));
    // Body lines: all 64 characters but the last, which has 1..64.
    std::size_t start = pem.find('\n') + 1;
    const std::size_t bodyEnd = pem.rfind("-----END");
    std::vector<std::size_t> lengths;
    while (start < bodyEnd) {
      std::size_t nl = pem.find('\n', start);
      lengths.push_back(nl - start);
      start = nl + 1;
    }
    // The Base64 length rounded up to whole lines: 1000 bytes give 334 * 4 = 1336 characters, and
    // (1336 + 63) / 64 = 21.
    ASSERT_EQ(lengths.size(), ((n + 2) / 3 * 4 + 63) / 64) << n;
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i)
      EXPECT_EQ(lengths[i], 64u) << n;
    EXPECT_GE(lengths.back(), 1u);
    std::vector<PemBlock> back = FindPemBlocks(AsBytes(pem));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].label, "PRIVATE KEY");
    EXPECT_EQ(back[0].data, der);
  }
}

// --- PEM: locating blocks ------------------------------------------------------

struct Found {
  std::string label;
  std::string data;
};

// want lists the expected blocks in document order; an empty list means that none may be found.
struct LocateCase {
  const char* name;
  std::string text;
  std::vector<Found> want;
};

void PrintTo(const LocateCase& c, std::ostream* os) {
  *os << c.name;
}

// "foobar" and "quux" in Base64.
const std::string kFoobar = "Zm9vYmFy\n";
// Like kFoobar, this is built at start-up in order of definition, so both must stay above
// kLocateCases, which uses them.
const std::string kQuux = "cXV1eA==\n";

// The body has to bring its own final line break, or the END marker would not start a line.
std::string Block(const std::string& label, const std::string& body) {
  return "-----BEGIN " + label + "-----\n" + body + "-----END " + label + "-----\n";
}

class PemLocate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(PemLocate, FindsExactlyTheWellFormedBlocks) {
  const LocateCase& c = GetParam();
  std::vector<PemBlock> got = FindPemBlocks(AsBytes(c.text));
  // Ends the test when the sizes differ, so the loop cannot index past want.
  ASSERT_EQ(got.size(), c.want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, c.want[i].label) << i;
    EXPECT_EQ(AsChars(got[i].data), c.want[i].data) << i;
  }
}

// Markers count only at the start of a line: a byte order mark loses block A, but B is still
// found. A rejected BEGIN costs one line, not the whole block. In NestedBeginOtherLabel the first
// END after A's BEGIN names B, so A is dropped and the search goes on to B. In
// NestedBeginSameLabel the END does match the outer A, but its body then contains a BEGIN line,
// which is not Base64, so the inner A is the one found. With carriage returns alone the text is a
// single line and gives no block.
const LocateCase kLocateCases[] = {
    {"Single", Block("CERTIFICATE", kFoobar), {{"CERTIFICATE", "foobar"}}},
    {"BeginInsideLine", "see -----BEGIN A-----\n" + kFoobar + "-----END A-----\n", {}},
    {"ByteOrderMarkBeforeFirst",
     "\xEF\xBB\xBF" + Block("A", kFoobar) + Block("B", kQuux),
     {{"B", "quux"}}},
    {"TextBeforeBetweenAfter",
     "# Codec Test Root\n" + Block("A", kFoobar) + "junk line\n\n# next\n" + Block("B", kQuux) +
         "trailer",
     {{"A", "foobar"}, {"B", "quux"}}},
    {"BackToBack", Block("A", kFoobar) + Block("B", kQuux), {{"A", "foobar"}, {"B", "quux"}}},
    {"CrLf",
     Replace(Block("A", kFoobar) + "\n" + Block("B", kQuux), "\n", "\r\n"),
     {{"A", "foobar"}, {"B", "quux"}}},
    {"EndWithoutFinalLineBreak",
     "-----BEGIN A-----\n" + kFoobar + "-----END A-----",
     {{"A", "foobar"}}},
    {"WhiteSpaceAfterEnd",
     "-----BEGIN A-----\n" + kFoobar + "-----END A----- \t\r\n",
     {{"A", "foobar"}}},
    {"WhiteSpaceAfterBegin",
     "-----BEGIN A-----  \r\n" + kFoobar + "-----END A-----\n",
     {{"A", "foobar"}}},
    {"TextAfterEnd",
     "-----BEGIN A-----\n" + kFoobar + "-----END A----- x\n" + Block("B", kQuux),
     {{"B", "quux"}}},
    {"EndIndented", "-----BEGIN A-----\n" + kFoobar + " -----END A-----\n", {}},
    {"EndLabelMismatch",
     "-----BEGIN A-----\n" + kFoobar + "-----END B-----\n" + Block("C", kQuux),
     {{"C", "quux"}}},
    {"LabelCaseDiffers", "-----BEGIN A-----\n" + kFoobar + "-----END a-----\n", {}},
    {"NestedBeginOtherLabel", "-----BEGIN A-----\n" + kFoobar + Block("B", kQuux), {{"B", "quux"}}},
    {"NestedBeginSameLabel", "-----BEGIN A-----\n" + kFoobar + Block("A", kQuux), {{"A", "quux"}}},
    {"NoEnd", "-----BEGIN A-----\n" + kFoobar, {}},
    {"NoEndThenBlock", "-----BEGIN A-----\n" + kFoobar + "\n" + Block("B", kQuux), {{"B", "quux"}}},
    {"BeginWithoutClosingDashes", "-----BEGIN A----\n" + kFoobar + "-----END A----\n", {}},
    {"BeginWithTextAfterDashes", "-----BEGIN A----- x\n" + kFoobar + "-----END A-----\n", {}},
    {"BadBase64ThenGood", Block("A", "Zm9v!mFy\n") + Block("B", kQuux), {{"B", "quux"}}},
    {"UrlSafeBody", Block("A", "-_-_\n"), {}},
    {"MissingPadding", Block("A", "cXV1eA\n"), {}},
    {"DataAfterPadding", Block("A", "cXV1eA==\ncXV1eA==\n"), {}},
    {"BodyWithSpacesAndTabs", Block("A", "  Zm 9v\t\n\tYmFy  \n\n"), {{"A", "foobar"}}},
    {"EmptyBody", "-----BEGIN A-----\n-----END A-----\n", {{"A", ""}}},
    {"EmptyLabel", Block("", kFoobar), {{"", "foobar"}}},
    {"LabelWithSpaces", Block("X509 CRL", kFoobar), {{"X509 CRL", "foobar"}}},
    {"HeadersThenBlankLine",
     "-----BEGIN A-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: x\n\n" + kFoobar + "-----END A-----\n",
     {{"A", "foobar"}}},
    {"HeaderAfterBlankLineIsBody",
     "-----BEGIN A-----\n\nProc-Type: 4,ENCRYPTED\n" + kFoobar + "-----END A-----\n",
     {}},
    {"CarriageReturnOnlyLineEnds", Replace(Block("A", kFoobar), "\n", "\r"), {}},
    {"BeginAfterCarriageReturn", "x\r-----BEGIN A-----\n" + kFoobar + "-----END A-----\n", {}},
    {"DashesInBody", Block("A", "Zm9v\n-----\nYmFy\n"), {}},
};

INSTANTIATE_TEST_SUITE_P(Codec, PemLocate, ::testing::ValuesIn(kLocateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pem, HeaderNamesAndValuesAreTrimmed) {
  // No blank line is needed here: the headers end at the first line without a colon. Each is split
  // at its first colon, so "Y: a: b" gives "Y" and "a: b". X is kept with an empty value, whereas
  // looking up the absent Z gives a null pointer.
  std::vector<PemBlock> b =
      FindPemBlocks(AsBytes("-----BEGIN A-----\n Proc-Type :\t4,ENCRYPTED \r\nX:\nY: a: b\n" +
                            kFoobar + "-----END A-----\n"));
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].headers.size(), 3u);
  EXPECT_EQ(b[0].headers[0], (std::pair<std::string, std::string>{"Proc-Type", "4,ENCRYPTED"}));
  EXPECT_EQ(b[0].headers[1], (std::pair<std::string, std::string>{"X", ""}));
  EXPECT_EQ(b[0].headers[2], (std::pair<std::string, std::string>{"Y", "a: b"}));
  ASSERT_NE(b[0].Header("Y"), nullptr);
  EXPECT_EQ(*b[0].Header("Y"), "a: b");
  EXPECT_EQ(b[0].Header("Z"), nullptr);
}

// Inputs shaped to defeat the shortcuts that keep the search linear: many
// candidates sharing one END line, one header run, or one failing body. The
// answers must be the same as for the plain reading of the rules.
TEST(Pem, CandidatesSharingOneEndLineOrBody) {
  std::string manyBegins;
  for (int i = 0; i < 50; ++i)
    manyBegins += "-----BEGIN A-----\n";
  // For the first 49 candidates the body contains further BEGIN lines and does not decode, so the
  // last one alone gives a block.
  EXPECT_EQ(FindPemBlocks(AsBytes(manyBegins + kFoobar + "-----END A-----\n")).size(), 1u);
  EXPECT_TRUE(FindPemBlocks(AsBytes(manyBegins + kFoobar + "-----END B-----\n")).empty());

  // BEGIN lines with ":" in the label read as header lines of the first one.
  std::string colonBegins;
  for (int i = 0; i < 50; ++i)
    colonBegins += "-----BEGIN a:b-----\n";
  // The first BEGIN takes the other 49 as headers because they contain a colon. The search then
  // resumes after the END line, so they are not tried as blocks of their own.
  std::vector<PemBlock> b = FindPemBlocks(AsBytes(colonBegins + kFoobar + "-----END a:b-----\n"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].headers.size(), 49u);
  EXPECT_EQ(AsChars(b[0].data), "foobar");
  // Same, but the shared body fails: no block, and a later one is still found.
  EXPECT_EQ(
      FindPemBlocks(AsBytes(colonBegins + "Zm9v!\n-----END a:b-----\n" + Block("C", kQuux))).size(),
      1u);
}

// A direct reading of the locating rules, rescanning for every candidate.
std::vector<PemBlock> ReferenceFind(std::string_view s) {
  // Positions are byte offsets of line starts. A missing line break counts as the end of the text,
  // and next() stops at s.size(), which is what ends the loops below.
  auto lineEnd = [&](std::size_t p) { return std::min(s.find('\n', p), s.size()); };
  auto next = [&](std::size_t p) { return std::min(lineEnd(p) + 1, s.size()); };
  auto line = [&](std::size_t p) {
    // Drops one carriage return, so CRLF and LF lines read alike. trimEnd goes further and is used
    // on marker lines only.
    std::string_view l = s.substr(p, lineEnd(p) - p);
    return l.ends_with('\r') ? l.substr(0, l.size() - 1) : l;
  };
  auto trimEnd = [](std::string_view l) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r'))
      l.remove_suffix(1);
    return l;
  };
  std::vector<PemBlock> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t begin = pos;
    while (begin < s.size() && !line(begin).starts_with("-----BEGIN "))
      begin = next(begin);
    if (begin >= s.size()) break;
    // Moved on before the checks, so each continue below resumes at the line after this BEGIN, and
    // a block nested in a failed one can still be found.
    pos = next(begin);
    std::string_view b = trimEnd(line(begin));
    // 16 is the 11 characters of "-----BEGIN " plus five closing dashes. Without the size test,
    // b.size() - 16 could wrap around. "-----BEGIN A-----" has 17 characters, which leaves the
    // label "A".
    if (b.size() < 16 || !b.ends_with("-----")) continue;
    std::string label(b.substr(11, b.size() - 16));
    if (pos >= s.size()) continue;
    std::size_t h = pos;
    while (h < s.size() && line(h).find(':') != std::string_view::npos)
      h = next(h);
    std::size_t e = h;
    // The first END line settles the candidate whatever its label: on a mismatch the candidate is
    // dropped and no later END is tried.
    while (e < s.size() && !line(e).starts_with("-----END "))
      e = next(e);
    if (e >= s.size() || trimEnd(line(e)) != "-----END " + label + "-----") continue;
    // A blank line after the headers falls in this range and is skipped as white space. A line
    // with a colon after that blank line falls in it too, and makes the decoding fail.
    std::optional<Bytes> data = Base64DecodeSkippingSpace(s.substr(h, e - h));
    if (!data) continue;
    PemBlock block{label, {}, *data};
    for (std::size_t i = pos; i < h; i = next(i)) {
      std::string_view l = line(i);
      auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
          t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
          t.remove_suffix(1);
        return std::string(t);
      };
      // The lines from pos to h were chosen for their colon, so find cannot return npos here.
      block.headers.emplace_back(trim(l.substr(0, l.find(':'))), trim(l.substr(l.find(':') + 1)));
    }
    out.push_back(std::move(block));
    // An accepted block is passed over whole, headers included, so a BEGIN among its headers is
    // not tried again.
    pos = next(e);
  }
  return out;
}

// Random documents from lines that exercise every rule, compared with the
// direct reading: catches any shortcut that changes an answer.
TEST(Pem, AgreesWithDirectReadingOnRandomDocuments) {
  const char* pieces[] = {"-----BEGIN A-----",
                          "-----BEGIN B-----",
                          "-----BEGIN a:b-----",
                          "-----END A-----",
                          "-----END B-----",
                          "-----END a:b-----",
                          "-----END A----- x",
                          "-----END A-----  ",
                          "Zm9v",
                          "YmFy",
                          "cXV1eA==",
                          "Proc-Type: 4,ENCRYPTED",
                          "",
                          "junk",
                          " -----BEGIN A-----",
                          "Zm9v!"};
  // The fixed seed and plain modulo give the same documents on each run, as the C++ standard fixes
  // the output of mt19937. A failure can thus be repeated, and it prints its document.
  std::mt19937 rng(20250307);
  int docsWithBlocks = 0;
  for (int doc = 0; doc < 20000; ++doc) {
    std::string text;
    const int lines = 1 + static_cast<int>(rng() % 24);
    for (int i = 0; i < lines; ++i) {
      text += pieces[rng() % std::size(pieces)];
      // The last line goes without a break about half the time, which covers an END at the very
      // end of the text. About two breaks in three are LF and the rest CRLF, mixed within one
      // document.
      if (i + 1 < lines || rng() % 2) text += rng() % 3 ? "\n" : "\r\n";
    }
    std::vector<PemBlock> got = FindPemBlocks(AsBytes(text));
    std::vector<PemBlock> want = ReferenceFind(text);
    // Counted from the reference result, so the check at the end shows that more than empty lists
    // were compared.
    docsWithBlocks += want.empty() ? 0 : 1;
    ASSERT_EQ(got.size(), want.size()) << text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].label, want[i].label) << text;
      ASSERT_EQ(got[i].headers, want[i].headers) << text;
      ASSERT_EQ(got[i].data, want[i].data) << text;
    }
  }
  EXPECT_GT(docsWithBlocks, 1000);  // the generator does reach real blocks
}

}  // namespace
}  // namespace olvanta::codec
