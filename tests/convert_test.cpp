// Conversion targets and Convert: the checks in their order, every target's
// bytes compared with what independent tools (openssl, Python's
// cryptography) read from them or write themselves.
#include "certs/convert/convert.h"

#include <gtest/gtest.h>

#include <sstream>

#include "certs/codec/pem.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/x509/identity.h"
#include "output_test_util.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::FirstCertificate;
using olvanta::testing::HavePythonCryptography;
using olvanta::testing::HaveTool;
using olvanta::testing::PoolOf;
using olvanta::testing::ReadFileBytes;
using olvanta::testing::ReadFileText;
using olvanta::testing::RunCommand;
using olvanta::testing::TempDir;
using olvanta::testing::TestData;
using olvanta::testing::WriteFileBytes;

// Spelled out once because the missing-key rows of the step-order test compare the whole message,
// not a part of it.
const std::string kLeafKeyMissing =
    "No loaded private key matches this certificate. Add the private key file first";

// The identifier of the pooled certificate whose DER equals the file's.
std::string IdOf(const Set& set, const std::string& relative) {
  // The named pointer keeps the parsed certificate alive while der, a view of its bytes, is
  // compared with the pool. The match is by DER content, so it works whichever order the pool was
  // loaded in.
  const CertPtr cert = FirstCertificate(relative);
  const ByteView der = cert->Der();
  for (const CertPtr& c : set.certs)
    if (Equal(c->Der(), der)) return CertificateID(*c);
  // A non-fatal failure: a function that returns a value cannot use ASSERT, so the caller goes on
  // with an empty identifier in a test that is already marked failed.
  ADD_FAILURE() << relative << " is not pooled";
  return "";
}

// Returns an owning copy, since the certificate itself is a temporary that is gone once this
// statement ends.
Bytes CertDer(const std::string& relative) {
  return ToBytes(FirstCertificate(relative)->Der());
}

// Copies the bytes into a string so that text targets can be searched and compared as text.
std::string Text(const Bytes& b) {
  return std::string(AsChars(b));
}

// Independent DER writer for the expected PKCS#7 bytes.
Bytes Tlv(std::uint8_t tag, const Bytes& contents) {
  Bytes out{tag};
  const std::size_t n = contents.size();
  // DER has one valid length form for each size: up to 127 bytes the length is a single byte, so
  // 127 gives 7F, while 128 already needs the long form 81 80.
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    // The loop takes the low byte first and inserts it at the front, which leaves the length
    // big-endian without leading zeros. For n = 300 it inserts 2C, then 01, giving 01 2C.
    Bytes len;
    for (std::size_t v = n; v; v >>= 8)
      len.insert(len.begin(), static_cast<std::uint8_t>(v & 0xff));
    // The first byte of the long form has its top bit set and holds the number of length bytes
    // that follow: for n = 300 it is 82, so the full length reads 82 01 2C.
    out.push_back(static_cast<std::uint8_t>(0x80 | len.size()));
    Append(out, len);
  }
  Append(out, contents);
  return out;
}

// The DER certificates that Python's cryptography reads from PEM text, as
// lower-case hex, one per line.
std::vector<std::string> PythonPemCertificates(const std::string& pem) {
  // The PEM text goes in through standard input, so no temporary file is needed. Printing the DER
  // as hex keeps each certificate on one line, in the order Python found them.
  auto r = RunCommand({"python3", "-c",
                       "import sys\n"
                       "from cryptography import x509\n"
                       "from cryptography.hazmat.primitives.serialization import Encoding\n"
                       "for c in x509.load_pem_x509_certificates(sys.stdin.buffer.read()):\n"
                       "    print(c.public_bytes(Encoding.DER).hex())\n"},
                      pem);
  // Does not stop on failure; the lines returned are then whatever was printed, and the error
  // output appears in the test log.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    out.push_back(line);
  return out;
}

// Pins the save-dialog data of each target and whether it needs a private key. The same extension
// can serve several targets: .pem and .pfx each appear twice, so the target name, not the
// extension, tells them apart.
TEST(TargetInfo, SevenTargets) {
  struct Row {
    std::string target, extension, pattern;
    bool needsKey;
  };
  const Row rows[] = {
      {"pem-chain", ".pem", "*.pem;*.crt", false},
      {"der", ".cer", "*.cer;*.der", false},
      {"p7b", ".p7b", "*.p7b", false},
      {"pfx", ".pfx", "*.pfx;*.p12", true},
      {"pem-chain-key", ".pem", "*.pem", true},
      {"key-pem", ".key", "*.key;*.pem", true},
      {"pfx-compat", ".pfx", "*.pfx;*.p12", true},
  };
  for (const Row& row : rows) {
    auto info = TargetInfo(row.target);
    // Must be fatal, because the following lines read through info.
    ASSERT_TRUE(info.ok()) << row.target;
    EXPECT_EQ(info->extension, row.extension) << row.target;
    EXPECT_EQ(info->pattern, row.pattern) << row.target;
    EXPECT_EQ(info->needsKey, row.needsKey) << row.target;
  }
}

// Target names are case-sensitive, so "PFX" is unknown although "pfx" exists. The name is shown
// escaped: a quote, a backslash and a line feed come out as two characters each, which keeps the
// message on one line and its end visible.
TEST(TargetInfo, UnknownTargetIsQuoted) {
  const std::pair<std::string, std::string> cases[] = {
      {"PFX", "Unknown conversion \"PFX\""},
      {"", "Unknown conversion \"\""},
      {"a\"b\\c\n", "Unknown conversion \"a\\\"b\\\\c\\n\""},
  };
  for (const auto& [target, message] : cases) {
    auto info = TargetInfo(target);
    ASSERT_FALSE(info.ok()) << target;
    EXPECT_EQ(info.error().Message(), message);
  }
}

// The first failing check wins, in the order: certificate, target, key,
// password length, password encoding.
TEST(Convert, ChecksRunInStepOrder) {
  // Three certificates and no key, so a target that needs a key must stop at the key check while
  // pem-chain still works.
  const Set noKey =
      PoolOf({"convert/rsa/root.pem", "convert/rsa/leaf.pem", "convert/rsa/inter.pem"});
  // The leaf with its key but without its issuers: the successful rows below show that a PFX can
  // be written even when the chain cannot be completed.
  const Set withKey = PoolOf({"convert/rsa/leaf.pem", "convert/rsa/leaf.key"});
  const std::string leafNoKey = IdOf(noKey, "convert/rsa/leaf.pem");
  const std::string leafWithKey = IdOf(withKey, "convert/rsa/leaf.pem");
  struct Case {
    const Set* set;
    std::string id, target, password, message;  // message "" = success
  };
  // Each of these letters takes two bytes in UTF-8. ae7 is one character short of the limit
  // although its bytes exceed it, and ae8 has exactly 8 characters in 16 bytes.
  const std::string ae7 = "äääääää", ae8 = ae7 + "ä";
  // Most rows break more than one rule, and the expected message tells which check ran first. The
  // first row has an unknown identifier, an unknown target and an empty password, and must report
  // the certificate; "pfx" with no key and an empty password must report the key.
  const Case cases[] = {
      {&noKey, std::string(64, '0'), "bogus", "", "The selected certificate is no longer loaded"},
      {&noKey, leafNoKey.substr(1), "pfx", "", "The selected certificate is no longer loaded"},
      {&noKey, leafNoKey, "bogus", "", "Unknown conversion \"bogus\""},
      {&noKey, leafNoKey, "PEM-CHAIN", "", "Unknown conversion \"PEM-CHAIN\""},
      {&noKey, leafNoKey, "pfx", "", kLeafKeyMissing},
      {&noKey, leafNoKey, "pfx", "a long enough password", kLeafKeyMissing},
      {&noKey, leafNoKey, "pem-chain-key", "", kLeafKeyMissing},
      {&noKey, leafNoKey, "key-pem", "", kLeafKeyMissing},
      {&noKey, leafNoKey, "pem-chain", "", ""},
      {&withKey, leafWithKey, "pfx", "", "Use a PFX password of at least 8 characters"},
      {&withKey, leafWithKey, "pfx", "1234567", "Use a PFX password of at least 8 characters"},
      // 14 bytes, but 7 characters.
      {&withKey, leafWithKey, "pfx", ae7, "Use a PFX password of at least 8 characters"},
      {&withKey, leafWithKey, "pfx", "12345678", ""},
      {&withKey, leafWithKey, "pfx", ae8, ""},
      // 8 characters, one of them outside the BMP.
      {&withKey, leafWithKey, "pfx", "1234567\xF0\x9F\x98\x80",
       "pkcs12: string contains characters that cannot be encoded in UCS-2"},
      {&withKey, leafWithKey, "key-pem", "ignored", ""},
      // The compatible PFX takes the same checks as "pfx".
      {&noKey, leafNoKey, "pfx-compat", "a long enough password", kLeafKeyMissing},
      {&noKey, leafNoKey, "PFX-COMPAT", "", "Unknown conversion \"PFX-COMPAT\""},
      {&withKey, leafWithKey, "pfx-compat", ae7, "Use a PFX password of at least 8 characters"},
      {&withKey, leafWithKey, "pfx-compat", ae8, ""},
      {&withKey, leafWithKey, "pfx-compat", "1234567\xF0\x9F\x98\x80",
       "pkcs12: string contains characters that cannot be encoded in UCS-2"},
  };
  for (const Case& c : cases) {
    auto out = Convert(*c.set, c.id, c.target, c.password);
    SCOPED_TRACE(c.target + " / " + c.password);
    if (c.message.empty()) {
      // The streamed error is evaluated only when the expectation fails, so error() is not called
      // on a successful result.
      EXPECT_TRUE(out.ok()) << out.error().Message();
      if (out.ok()) {
        EXPECT_FALSE(out->empty());
      }
    } else {
      // Fatal, because error() is read next; a failure here also ends the rows that remain.
      ASSERT_FALSE(out.ok());
      EXPECT_EQ(out.error().Message(), c.message);
    }
  }
}

// Each chain fixture is loaded root first and key in the middle, so that
// the chain order comes from ChainFrom, not from the load order.
class ChainConversion : public ::testing::TestWithParam<std::string> {
 protected:
  // Runs before each test of the suite, once for each parameter, so every test gets a fresh pool
  // and leaf identifier for its own key type.
  void SetUp() override {
    dir_ = "convert/" + GetParam() + "/";
    set_ = PoolOf({dir_ + "root.pem", dir_ + "leaf.key", dir_ + "inter.pem", dir_ + "leaf.pem"});
    leaf_ = IdOf(set_, dir_ + "leaf.pem");
  }
  // Converts the leaf. On failure it records the error and returns empty bytes, so callers need no
  // check of their own before comparing.
  Bytes convert(const std::string& target, const std::string& password = "") {
    auto out = Convert(set_, leaf_, target, password);
    EXPECT_TRUE(out.ok()) << target << ": " << out.error().Message();
    return out.ok() ? *out : Bytes();
  }
  // The expected chain in output order: leaf, intermediate, root. It is read straight from the
  // files, independent of the pool and of Convert.
  std::vector<Bytes> chainDer() {
    return {CertDer(dir_ + "leaf.pem"), CertDer(dir_ + "inter.pem"), CertDer(dir_ + "root.pem")};
  }

  // Ends with a slash, so file names are appended directly.
  std::string dir_;
  Set set_;
  std::string leaf_;
};

// The leaf is compared with a separate DER file, which shows that the output is the plain encoding
// with nothing added around it.
TEST_P(ChainConversion, DerIsTheCertificateAsRead) {
  EXPECT_EQ(convert("der"), ReadFileBytes(TestData(dir_ + "leaf.der")));
  // Whatever the chain: the intermediate alone.
  auto inter = Convert(set_, IdOf(set_, dir_ + "inter.pem"), "der", "");
  ASSERT_TRUE(inter.ok());
  EXPECT_EQ(*inter, CertDer(dir_ + "inter.pem"));
}

// Walks the text with a small line-by-line state machine rather than a PEM parser, since parsers
// accept looser layouts than the one required here.
TEST_P(ChainConversion, PemChainIsStrictAndLeafFirst) {
  const std::string pem = Text(convert("pem-chain"));
  // Comment, BEGIN, 64-character lines, END; LF only.
  EXPECT_EQ(pem.find('\r'), std::string::npos);
  ASSERT_FALSE(pem.empty());
  EXPECT_EQ(pem.back(), '\n');
  std::vector<std::string> comments;
  std::istringstream lines(pem);
  // previous holds the line before the current one. It is needed both to see the comment ahead of
  // a BEGIN line and to judge the length of a data line once it is known not to be the last.
  std::string line, previous;
  int blocks = 0;
  bool inBlock = false;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (!inBlock) {
      if (line.rfind("# ", 0) == 0) {
        comments.push_back(line.substr(2));
      } else {
        EXPECT_EQ(line, "-----BEGIN CERTIFICATE-----");
        // Looks back one line, so a comment must stand directly before its own block; one comment
        // cannot serve two blocks.
        EXPECT_EQ(previous.rfind("# ", 0), 0u) << "a block without its comment line";
        inBlock = true;
      }
    } else if (line == "-----END CERTIFICATE-----") {
      inBlock = false;
      ++blocks;
    } else {
      EXPECT_LE(line.size(), 64u);
      // Only the last line of a block may be short.
      if (previous.rfind("-----", 0) != 0) {
        // Checks the line before the current one. With data lines of 64, 64 and 20 characters, the
        // second and third steps each see a 64 behind them, and the 20 is never tested here
        // because END follows it. The first data line is exempt, as BEGIN precedes it.
        EXPECT_EQ(previous.size(), 64u);
      }
    }
    previous = line;
  }
  // Catches a text that ends inside a block, which the loop alone would not notice.
  EXPECT_FALSE(inBlock);
  EXPECT_EQ(blocks, 3);
  const std::string prefix = GetParam();
  EXPECT_EQ(comments, (std::vector<std::string>{prefix + ".example.test",
                                                prefix + " Intermediate CA", prefix + " Root CA"}));
  // Skips only what follows: the layout checks above have already run and their failures still
  // count.
  if (!HavePythonCryptography()) GTEST_SKIP() << "python3 with cryptography missing";
  std::vector<std::string> expected;
  for (const Bytes& der : chainDer())
    expected.push_back(HexLower(der));
  EXPECT_EQ(PythonPemCertificates(pem), expected);
}

TEST_P(ChainConversion, P7bIsTheFixedStructure) {
  // The certificates are joined one after another with no wrapper of their own; the tag and length
  // around the whole run come from Tlv below.
  Bytes certs;
  for (const Bytes& der : chainDer())
    Append(certs, der);
  Bytes signedData = {0x02, 0x01, 0x01, 0x31, 0x00, 0x30, 0x0B, 0x06, 0x09,
                      0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
  Append(signedData, Tlv(0xA0, certs));
  Append(signedData, Bytes{0x31, 0x00});
  Bytes contentInfo = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
  // Built from the inside out, because each length must cover the complete header and contents of
  // the element within it.
  Append(contentInfo, Tlv(0xA0, Tlv(0x30, signedData)));
  const Bytes p7b = convert("p7b");
  // Compares every byte, so a different order of certificates, an extra field or a longer length
  // form would each fail.
  EXPECT_EQ(p7b, Tlv(0x30, contentInfo));

  if (!HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  TempDir dir;
  WriteFileBytes(dir / "out.p7b", p7b);
  auto r =
      RunCommand({"openssl", "pkcs7", "-inform", "DER", "-in", dir / "out.p7b", "-print_certs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> pemDer;
  // The tool prints other text between the certificates; FindPemBlocks picks out the blocks, which
  // are then compared in order with the chain.
  for (const codec::PemBlock& b : codec::FindPemBlocks(AsBytes(r.out)))
    pemDer.push_back(HexLower(b.data));
  std::vector<std::string> expected;
  for (const Bytes& der : chainDer())
    expected.push_back(HexLower(der));
  EXPECT_EQ(pemDer, expected);
}

// The key is read from PKCS#1 (rsa), SEC 1 (ec) or PKCS#8 (ed25519) and
// written as the PKCS#8 text that OpenSSL itself produces for it.
TEST_P(ChainConversion, KeyPemIsOpenSslsPkcs8) {
  // Byte equality with a stored file fixes the line breaks and the encoding as well as the key
  // itself.
  const std::string keyPem = Text(convert("key-pem"));
  EXPECT_EQ(keyPem, ReadFileText(TestData(dir_ + "leaf.pkcs8.pem")));
  if (!HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  TempDir dir;
  WriteFileBytes(dir / "out.key", AsBytes(keyPem));
  auto pub = RunCommand({"openssl", "pkey", "-in", dir / "out.key", "-pubout"});
  auto certPub =
      RunCommand({"openssl", "x509", "-in", TestData(dir_ + "leaf.pem"), "-noout", "-pubkey"});
  // Both exit codes are checked before the outputs are compared, since two failed commands could
  // both print nothing and seem to agree.
  ASSERT_EQ(pub.exitCode, 0) << pub.err;
  ASSERT_EQ(certPub.exitCode, 0) << certPub.err;
  EXPECT_EQ(pub.out, certPub.out);
}

TEST_P(ChainConversion, PemChainKeyIsChainThenKey) {
  const std::string all = Text(convert("pem-chain-key"));
  // Defines the combined target by the two single ones, so a change to either of them must show up
  // here in the same way.
  EXPECT_EQ(all, Text(convert("pem-chain")) + Text(convert("key-pem")));
  const auto blocks = codec::FindPemBlocks(AsBytes(all));
  // Three certificates and one key. Fatal, because the blocks are indexed up to 3 afterwards.
  ASSERT_EQ(blocks.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(blocks[i].label, "CERTIFICATE");
  EXPECT_EQ(blocks[3].label, "PRIVATE KEY");
}

// Round trip for both PFX variants: the reader must find the same leaf, the same issuers in chain
// order and the matching key.
TEST_P(ChainConversion, PfxOpensWithOurReader) {
  const std::string password = "correct horse battery";
  for (const char* target : {"pfx", "pfx-compat"}) {
    SCOPED_TRACE(target);
    const Bytes pfx = convert(target, password);
    auto chain = DecodePkcs12Chain(pfx, password);
    ASSERT_TRUE(chain.ok()) << chain.error().Message();
    const auto expected = chainDer();
    EXPECT_EQ(ToBytes(chain->certificate->Der()), expected[0]);
    ASSERT_EQ(chain->caCertificates.size(), 2u);
    EXPECT_EQ(ToBytes(chain->caCertificates[0]->Der()), expected[1]);
    EXPECT_EQ(ToBytes(chain->caCertificates[1]->Der()), expected[2]);
    // The key is compared through its public half, which ties it to the certificate whatever form
    // the private key was stored in.
    EXPECT_TRUE(SamePublicKey(chain->key->Public(), chain->certificate->PublicKeyValue()));
    // One more character in the password must be enough for the reader to refuse the file.
    EXPECT_FALSE(DecodePkcs12Chain(pfx, password + "x").ok());
  }
}

// The parameter is the fixture directory, the prefix of the subject names and, through the lambda,
// the suffix of the test name; gtest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Chains, ChainConversion, ::testing::Values("rsa", "ec", "ed25519"),
                         [](const auto& info) { return info.param; });

// The chain goes upwards only: starting at the root, the pooled leaf and intermediate must not
// appear in the output.
TEST(Convert, SelfSignedRootGivesOneBlock) {
  const Set set = PoolOf({"convert/rsa/leaf.pem", "convert/rsa/inter.pem", "convert/rsa/root.pem"});
  auto pem = Convert(set, IdOf(set, "convert/rsa/root.pem"), "pem-chain", "");
  ASSERT_TRUE(pem.ok());
  EXPECT_EQ(Text(*pem), "# rsa Root CA\n" +
                            codec::EncodePemBlock("CERTIFICATE", CertDer("convert/rsa/root.pem")));
}

// Short and long private scalars: P-256 with d = 0x1234 (read from SEC 1
// without the public key) needs 30 bytes of padding; P-521 66 bytes.
TEST(Convert, EcKeyPaddedToTheOrderLength) {
  // A P-521 scalar takes 66 bytes because 65 bytes hold only 520 bits. The stored files have the
  // fixed-width form, so a scalar written at its minimal length would differ.
  for (const std::string dir : {"convert/small/", "convert/p521/"}) {
    const Set set = PoolOf({dir + "cert.key", dir + "cert.pem"});
    auto pem = Convert(set, IdOf(set, dir + "cert.pem"), "key-pem", "");
    ASSERT_TRUE(pem.ok()) << dir << pem.error().Message();
    EXPECT_EQ(Text(*pem), ReadFileText(TestData(dir + "cert.pkcs8.pem"))) << dir;
  }
}

// KeyFor takes the first pooled key that matches, not the first key.
TEST(Convert, KeyIsTheMatchingOne) {
  // The EC key is loaded first as a decoy; code that took the first key would write it for the RSA
  // certificate.
  const Set set = PoolOf({"convert/ec/leaf.key", "convert/rsa/leaf.key", "convert/rsa/leaf.pem"});
  // Makes sure that both keys really are pooled, as otherwise there would be nothing to choose
  // between.
  ASSERT_EQ(set.keys.size(), 2u);
  auto pem = Convert(set, IdOf(set, "convert/rsa/leaf.pem"), "key-pem", "");
  ASSERT_TRUE(pem.ok());
  EXPECT_EQ(Text(*pem), ReadFileText(TestData("convert/rsa/leaf.pkcs8.pem")));
}

// A key and chain read from a PKCS#12 file (written by openssl) convert
// like any other: back into a PFX under a new password, and into PKCS#8.
TEST(Convert, FromAPkcs12Source) {
  using olvanta::testing::LoadInput;
  const Set set = NewSet({LoadInput(TestData("app/chain.pfx"), "test-pass")});
  // The file supplies both certificates and the key, so no separate key file has to be loaded.
  ASSERT_EQ(set.certs.size(), 2u);
  ASSERT_EQ(set.keys.size(), 1u);
  const std::string leaf = IdOf(set, "app/leaf.pem");
  auto key = Convert(set, leaf, "key-pem", "");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(Text(*key), ReadFileText(TestData("app/leaf.key")));
  auto pfx = Convert(set, leaf, "pfx", "another password");
  ASSERT_TRUE(pfx.ok());
  auto chain = DecodePkcs12Chain(*pfx, "another password");
  ASSERT_TRUE(chain.ok()) << chain.error().Message();
  EXPECT_EQ(ToBytes(chain->certificate->Der()), CertDer("app/leaf.pem"));
  // The leaf is issued directly by the root here, so one issuer is expected instead of the two in
  // the chain fixtures.
  ASSERT_EQ(chain->caCertificates.size(), 1u);
  EXPECT_EQ(ToBytes(chain->caCertificates[0]->Der()), CertDer("app/root.pem"));
}

// A subject name with line breaks stays on its comment line: the output
// holds exactly the one certificate, for our reader and for Python's.
TEST(Convert, NameCannotBreakOutOfItsCommentLine) {
  const Set set = PoolOf({"convert/odd/newline.pem"});
  auto pem = Convert(set, CertificateID(*set.certs.at(0)), "pem-chain", "");
  ASSERT_TRUE(pem.ok());
  const std::string text = Text(*pem);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The END text from the name stays in the middle of a comment line, where it does not
  // close or open a block.
  EXPECT_EQ(text.rfind("# Line -----END CERTIFICATE----- # x\n-----BEGIN CERTIFICATE-----\n", 0),
            0u)
      << text;
  const auto blocks = codec::FindPemBlocks(*pem);
  ASSERT_EQ(blocks.size(), 1u);
  // One block alone would not be enough; its contents must also be the real certificate.
  EXPECT_EQ(blocks[0].data, CertDer("convert/odd/newline.pem"));
  if (!HavePythonCryptography()) GTEST_SKIP() << "python3 with cryptography missing";
  EXPECT_EQ(PythonPemCertificates(text).size(), 1u);
}

}  // namespace
}  // namespace olvanta::certs
