// ML-DSA verification against the Wycheproof vectors and against the
// self-signatures of ML-DSA certificates made by independent implementations.
#include "certs/mldsa/mldsa.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "certs/json/json.h"
#include "test_support.h"

namespace olvanta::crypto {
namespace {

using olvanta::testing::External;
using olvanta::testing::ReadFileBytes;
using olvanta::testing::ReadFileText;

// The result ends up in a Wycheproof file name, in failure messages and in generated test names,
// so it must stay plain digits: k44 gives "mldsa_44_verify_test.json" and the test name "MlDsa44".
std::string LevelName(MlDsaLevel level) {
  switch (level) {
    case MlDsaLevel::k44:
      return "44";
    case MlDsaLevel::k65:
      return "65";
    case MlDsaLevel::k87:
      return "87";
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler that checks enum switches can point out a newly added level.
  return "?";
}

// Takes the raw result of Find, so any absent field, not just "ctx", decodes to empty bytes. A
// value that is not a string is recorded as a test failure.
Bytes Hex(const json::Value* v) {
  if (v == nullptr) return {};  // an absent "ctx" is the empty context
  EXPECT_TRUE(v->IsString());
  return testing::Hex(v->AsString());
}

// Joins the flag names with commas for the failure message; a test without a "flags" array gives
// an empty string.
std::string Flags(const json::Value& test) {
  std::string out;
  if (const json::Value* flags = test.Find("flags"); flags != nullptr && flags->IsArray()) {
    for (const json::Value& f : flags->AsArray()) {
      if (!out.empty()) out += ",";
      out += f.AsString();
    }
  }
  return out;
}

// --- Wycheproof mldsa_<level>_verify_test.json -------------------------------------------------

class MlDsaWycheproofTest : public ::testing::TestWithParam<MlDsaLevel> {};

// Each group supplies one public key, and every test in it is a separate call to MlDsaVerify.
// EXPECT is used for the verdict so that one disagreement does not hide the vectors after it.
TEST_P(MlDsaWycheproofTest, AgreesWithEveryVector) {
  const MlDsaLevel level = GetParam();
  const std::string path =
      External("wycheproof/testvectors_v1/mldsa_" + LevelName(level) + "_verify_test.json");
  Result<json::Value> parsed = json::Value::Parse(ReadFileText(path));
  ASSERT_TRUE(parsed.ok()) << path << ": " << parsed.error().Message();
  const json::Value* groups = parsed->Find("testGroups");
  // An empty group list must fail here, because the loops below would otherwise run zero times and
  // the test would pass without checking a signature.
  ASSERT_TRUE(groups != nullptr && groups->IsArray() && !groups->AsArray().empty()) << path;

  for (const json::Value& group : groups->AsArray()) {
    ASSERT_EQ(group.Find("type")->AsString(), "MlDsaVerify");
    const Bytes publicKey = Hex(group.Find("publicKey"));
    for (const json::Value& test : group.Find("tests")->AsArray()) {
      const int64_t id = test.Find("tcId")->AsInt();
      const std::string& expected = test.Find("result")->AsString();
      const Bytes message = Hex(test.Find("msg"));
      const Bytes signature = Hex(test.Find("sig"));
      const Bytes context = Hex(test.Find("ctx"));
      const bool verified = MlDsaVerify(level, publicKey, message, signature, context);
      // "acceptable" leaves the verdict to the implementation, so the outcome is printed for
      // information and not judged.
      if (expected == "acceptable") {
        std::cout << "ML-DSA-" << LevelName(level) << " tcId " << id << " is acceptable; ours "
                  << (verified ? "verifies" : "rejects") << "\n";
        continue;
      }
      // Any result other than "valid" demands a rejection. The comment, flags and tcId are put in
      // the message so that a failure can be found in the vector file.
      EXPECT_EQ(verified, expected == "valid")
          << "ML-DSA-" << LevelName(level) << " tcId " << id << " ("
          << test.Find("comment")->AsString() << "; flags " << Flags(test) << "): expected "
          << expected << ", got " << (verified ? "valid" : "invalid");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, MlDsaWycheproofTest,
                         ::testing::Values(MlDsaLevel::k44, MlDsaLevel::k65, MlDsaLevel::k87),
                         [](const auto& info) { return "MlDsa" + LevelName(info.param); });

// --- Self-signed ML-DSA certificates ------------------------------------------------------------

// A tiny DER walk, enough to cut a certificate into its to-be-signed bytes,
// its signature and its subject public key (the real X.509 parser lives
// elsewhere). Single-byte tags, definite lengths.
struct Tlv {
  std::uint8_t tag = 0;
  // Both views point into the buffer given to NextTlv, so a Tlv must not outlive it.
  ByteView whole;    // tag, length and contents
  ByteView content;  // contents only
};

// Reads one element from the front of the view and advances the view past it. On failure it
// returns nullopt and leaves the view unchanged. For 30 82 01 0a the long form has n = 2, so
// length becomes 0x010a = 266, pos becomes 4, and whole covers 270 bytes.
std::optional<Tlv> NextTlv(ByteView& in) {
  if (in.size() < 2) return std::nullopt;
  std::size_t pos = 2;
  std::size_t length = in[1];
  if (length & 0x80) {
    const std::size_t n = length & 0x7f;
    // A count of 0 is the indefinite form, which DER forbids. The cap of 4 keeps the shifts below
    // within 32 bits, and the size check must come before the length octets are read.
    if (n == 0 || n > 4 || in.size() < 2 + n) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < n; ++i)
      length = (length << 8) | in[2 + i];
    pos += n;
  }
  // pos is at most in.size() here, so the subtraction cannot wrap; comparing pos + length with the
  // size could overflow where size_t has 32 bits.
  if (in.size() - pos < length) return std::nullopt;
  Tlv tlv{in[0], in.first(pos + length), in.subspan(pos, length)};
  in = in.subspan(pos + length);
  return tlv;
}

std::vector<Tlv> Children(ByteView content) {
  std::vector<Tlv> out;
  while (!content.empty()) {
    std::optional<Tlv> tlv = NextTlv(content);
    // One malformed element discards those already collected, so an empty result means either
    // empty or damaged contents. SplitCertificate rejects both through its checks on the number of
    // children.
    if (!tlv) return {};
    out.push_back(*tlv);
  }
  return out;
}

// BIT STRING contents without the unused-bits octet (which must be 0 here).
ByteView BitStringBytes(const Tlv& tlv) {
  EXPECT_EQ(tlv.tag, 0x03);
  EXPECT_FALSE(tlv.content.empty());
  // EXPECT does not stop the function, so this return is what keeps content[0] and subspan(1) from
  // being applied to an empty view.
  if (tlv.content.empty()) return {};
  EXPECT_EQ(tlv.content[0], 0);
  return tlv.content.subspan(1);
}

struct CertParts {
  // Set der before calling SplitCertificate and leave it alone afterwards. Copying the struct
  // would leave the copy's views pointing into the original's bytes.
  Bytes der;  // owns the bytes the views below point into
  ByteView tbs;
  ByteView signature;
  ByteView publicKey;
};

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue BIT STRING }
// TBSCertificate ::= SEQUENCE { [0] version, serialNumber, signature, issuer, validity,
//                               subject, subjectPublicKeyInfo, ... }
// SubjectPublicKeyInfo ::= SEQUENCE { algorithm, subjectPublicKey BIT STRING }
bool SplitCertificate(CertParts& parts) {
  ByteView in = parts.der;
  std::optional<Tlv> cert = NextTlv(in);
  // NextTlv has moved the view past the certificate, so a non-empty remainder means trailing
  // bytes, which are refused.
  if (!cert || !in.empty() || cert->tag != 0x30) return false;
  std::vector<Tlv> top = Children(cert->content);
  if (top.size() != 3 || top[0].tag != 0x30) return false;
  std::vector<Tlv> tbs = Children(top[0].content);
  // The explicit version is left out for v1 certificates. With it, the key info follows version,
  // serial, signature, issuer, validity and subject at index 6; without it, everything moves down
  // to index 5.
  const std::size_t spkiIndex = !tbs.empty() && tbs[0].tag == 0xa0 ? 6 : 5;
  if (tbs.size() <= spkiIndex) return false;
  std::vector<Tlv> spki = Children(tbs[spkiIndex].content);
  if (spki.size() != 2) return false;
  // The signature covers the tag and length octets as well, so this must be whole and not content.
  // The views are assigned only after the structure checks, so a false return leaves them
  // untouched.
  parts.tbs = top[0].whole;
  parts.signature = BitStringBytes(top[2]);
  parts.publicKey = BitStringBytes(spki[1]);
  return true;
}

// The DER inside a PEM file's first block.
Bytes PemBody(const std::string& text) {
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  const std::size_t start = text.find(begin);
  const std::size_t end = text.find("-----END", start);
  EXPECT_NE(start, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::string base64;
  for (char ch : text.substr(start + begin.size(), end - start - begin.size())) {
    // Line breaks go because EVP_DecodeBlock takes one unbroken run of base64 and does not skip
    // newlines inside it.
    if (ch != '\n' && ch != '\r' && ch != ' ') base64 += ch;
  }
  // Four characters decode to three bytes, and this size is needed in full even with padding,
  // because the decoder writes the padded bytes too.
  Bytes out(base64.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
  EXPECT_GT(n, 0);
  // EVP_DecodeBlock counts the "=" padding as zero bytes.
  std::size_t padding = 0;
  for (std::size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i)
    ++padding;
  // For "AQI=" the decoder reports 3 bytes, 01 02 00; one "=" was counted, so the result is cut to
  // 01 02. Without this the DER would carry trailing zeros, and SplitCertificate would refuse it.
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

struct CertCase {
  std::string name;  // test name
  std::string path;  // under the external test data
  MlDsaLevel level;
};

void PrintTo(const CertCase& c, std::ostream* os) {
  *os << c.path;
}

// Matches on the end of the file name, so whatever a provider puts before the OID does not matter.
// Without a match it returns a path that names the missing suffix, so the case stays in the list
// instead of silently disappearing.
std::string HackathonPath(const std::string& provider, const std::string& oidSuffix) {
  const std::filesystem::path dir = External("ietf-hackathon-pqc-certificates/" + provider);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with("2.16.840.1.101.3.4.3." + oidSuffix + "_ta.der")) {
      return "ietf-hackathon-pqc-certificates/" + provider + "/" + file;
    }
  }
  return "ietf-hackathon-pqc-certificates/" + provider + "/(missing " + oidSuffix + ")";
}

// Gives 3 + 5 * 3 = 18 cases. The names become gtest parameter names, so they must be unique and
// hold only letters, digits and underscores; "bc" at level 44 becomes "bc44".
std::vector<CertCase> CertCases() {
  std::vector<CertCase> cases = {
      {"Lamps_44", "lamps-mldsa-certificates/ML-DSA-44.crt", MlDsaLevel::k44},
      {"Lamps_65", "lamps-mldsa-certificates/ML-DSA-65.crt", MlDsaLevel::k65},
      {"Lamps_87", "lamps-mldsa-certificates/ML-DSA-87.crt", MlDsaLevel::k87},
  };
  for (const char* provider : {"bc", "botan", "leancrypto", "openjdk", "ossl35"}) {
    // 17, 18 and 19 are the last arcs of the OIDs for ML-DSA-44, ML-DSA-65 and ML-DSA-87.
    const std::pair<const char*, MlDsaLevel> levels[] = {
        {"17", MlDsaLevel::k44}, {"18", MlDsaLevel::k65}, {"19", MlDsaLevel::k87}};
    for (const auto& [suffix, level] : levels) {
      cases.push_back(
          {std::string(provider) + LevelName(level), HackathonPath(provider, suffix), level});
    }
  }
  return cases;
}

class MlDsaCertificateTest : public ::testing::TestWithParam<CertCase> {
 protected:
  CertParts Load() {
    CertParts parts;
    const std::string path = External(GetParam().path);
    // The extension picks the decoding: the .crt files are PEM text, while the others are already
    // DER.
    parts.der = path.ends_with(".crt") ? PemBody(ReadFileText(path)) : ReadFileBytes(path);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(SplitCertificate(parts)) << path;
    return parts;
  }
};

TEST_P(MlDsaCertificateTest, SelfSignatureVerifies) {
  const CertParts parts = Load();
  const MlDsaLevel level = GetParam().level;
  // Checking the sizes first separates a certificate that was cut up wrongly, or given the wrong
  // level, from a signature that does not verify.
  ASSERT_EQ(parts.publicKey.size(), MlDsaPublicKeySize(level));
  ASSERT_EQ(parts.signature.size(), MlDsaSignatureSize(level));
  EXPECT_TRUE(MlDsaVerify(level, parts.publicKey, parts.tbs, parts.signature));
}

// The same signature must fail for a to-be-signed part changed in one bit,
// under a non-empty context, and when the last hint offset is altered.
TEST_P(MlDsaCertificateTest, AlteredInputsFail) {
  const CertParts parts = Load();
  const MlDsaLevel level = GetParam().level;
  Bytes tbs = ToBytes(parts.tbs);
  // Flips one bit in the middle and keeps the length, so only the signed content differs.
  tbs[tbs.size() / 2] ^= 0x10;
  EXPECT_FALSE(MlDsaVerify(level, parts.publicKey, tbs, parts.signature));
  // A single zero byte is still a context of length 1, which must not be treated like the empty
  // one.
  const std::uint8_t context[] = {0};
  EXPECT_FALSE(MlDsaVerify(level, parts.publicKey, parts.tbs, parts.signature, context));
  Bytes signature = ToBytes(parts.signature);
  // The size stays right, so the rejection cannot come from a length check.
  signature.back() ^= 0x01;
  EXPECT_FALSE(MlDsaVerify(level, parts.publicKey, parts.tbs, signature));
}

INSTANTIATE_TEST_SUITE_P(Certificates, MlDsaCertificateTest, ::testing::ValuesIn(CertCases()),
                         [](const auto& info) { return info.param.name; });

// Sizes must match the level exactly: a key or signature of another level,
// one byte short or one byte long, never verifies.
TEST(MlDsaSizes, OtherLevelsAndTruncationFail) {
  const std::string pem = ReadFileText(External("lamps-mldsa-certificates/ML-DSA-44.crt"));
  CertParts parts;
  parts.der = PemBody(pem);
  ASSERT_TRUE(SplitCertificate(parts));
  // The unmodified input has to verify first; otherwise the rejections below would prove nothing.
  ASSERT_TRUE(MlDsaVerify(MlDsaLevel::k44, parts.publicKey, parts.tbs, parts.signature));
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k65, parts.publicKey, parts.tbs, parts.signature));
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k87, parts.publicKey, parts.tbs, parts.signature));
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k44, parts.publicKey.first(parts.publicKey.size() - 1),
                           parts.tbs, parts.signature));
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k44, parts.publicKey, parts.tbs,
                           parts.signature.first(parts.signature.size() - 1)));
  Bytes longer = ToBytes(parts.signature);
  // The valid signature is intact in front of the extra zero, so this catches a verifier that
  // ignores trailing bytes.
  longer.push_back(0);
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k44, parts.publicKey, parts.tbs, longer));
  EXPECT_FALSE(MlDsaVerify(MlDsaLevel::k44, {}, {}, {}));
}

}  // namespace
}  // namespace olvanta::crypto
