// The PKCS#12 decoder (certs/pkcs) and the PKCS#12 reader behind Parse.
#include "certs/pkcs/pkcs12.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "certs/crypto/mac.h"
#include "certs/der/der.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "read_fixtures.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::CertDers;
using olvanta::testing::CommonName;
using olvanta::testing::External;
using olvanta::testing::Hex;
using olvanta::testing::ReadFileBytes;
using olvanta::testing::ReadFixture;

// The fixtures were made with this exact text, capital letter included: the
// OpensslDefaultPasswordCaseMatters row gives the same word in lower case and expects a refusal.
constexpr const char* kPassword = "Olvanta-test-1";
// The user-visible wording is spelled out in these tests, so a changed text in the reader makes
// them fail. The Pyca and PKITS tests compare against this prefix alone, because the detail after
// it varies from file to file.
constexpr const char* kUnreadablePrefix = "The PKCS#12 file cannot be read: ";
// Starts with the full stop that ends the detail, so a detail passed to Unreadable must not bring
// its own.
constexpr const char* kUnreadableSuffix =
    ". Files with several private keys or unsupported encryption are not supported in v1.0";
constexpr const char* kCertsOnlyNote =
    "This PKCS#12 file contains certificates only, without a private key.";

// Builds the complete message by joining prefix, detail and suffix. Unreadable("no MAC in data")
// gives "The PKCS#12 file cannot be read: no MAC in data. Files with several private keys ...".
// The detail is the decoder's message without its "pkcs12: " prefix.
std::string Unreadable(const std::string& detail) {
  return kUnreadablePrefix + detail + kUnreadableSuffix;
}

// ---- Files of tests/testdata/read through Parse -------------------------------

enum class Want {
  kChain,       // key + `certs`
  kCertsOnly,   // `certs`, no key, the certificates-only note
  // The detail goes through Unreadable before the comparison, so a row holds just the varying
  // middle part.
  kUnreadable,  // the "cannot be read" message with `detail` as its placeholder
  // For errors that reach the user without the "cannot be read" frame, such as the refusal of an
  // X25519 key, where the container itself was read.
  kMessage,     // exactly `detail`
  // The two password outcomes fix both the error kind and the text in the test body, so their rows
  // leave `detail` and `certs` at the defaults.
  kPasswordRequired,
  kPasswordIncorrect,
};

// One row of the tables below, filled by position, so the order of the fields matters. The
// pointers refer to string literals, which live for the whole program; that is needed because the
// framework keeps the rows until the tests run.
struct FileCase {
  const char* name;
  const char* file;
  const char* password;
  Want want;
  // The default leaves the field out of rows that expect a password error. Rows with certificates
  // still have to write it, as positional initialisation cannot skip a field.
  const char* detail = "";
  std::vector<const char*> certs = {};  // fixture DER files, in the expected order
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FileCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

// Holds no state of its own; it ties the parameter type to a suite name, under which the two
// tables below are registered.
class Pkcs12File : public ::testing::TestWithParam<FileCase> {};

// The same body serves both tables. It parses one file with one password, then checks the outcome
// chosen by `want`. The branches use ASSERT on r.ok() because reading the value of a failed
// result, or the error of a good one, would make the later checks meaningless.
TEST_P(Pkcs12File, Parses) {
  const FileCase& c = GetParam();
  Bytes data = ReadFixture(c.file);
  // Required of the failing files too. It shows that their error comes from the PKCS#12 reader and
  // not from Parse taking the bytes for unrecognized content.
  ASSERT_TRUE(IsPKCS12(data)) << c.file;
  Result<Parsed> r = Parse(data, c.password);
  switch (c.want) {
    case Want::kChain:
    case Want::kCertsOnly: {
      ASSERT_TRUE(r.ok()) << r.error().Message();
      EXPECT_EQ(r->format.Text(), "PKCS#12");
      // The expected certificates are loaded from their own DER files, so the comparison covers
      // content, number and order at once. A chain returned as leaf, root, inter fails even though
      // the same three certificates are there.
      std::vector<Bytes> want;
      for (const char* f : c.certs)
        want.push_back(ReadFixture(f));
      EXPECT_EQ(CertDers(*r), want);
      if (c.want == Want::kChain) {
        // A chain has exactly one key and gives the user no remark; more than one key in a file is
        // an error, as the TwoKeys row shows.
        EXPECT_EQ(r->keys.size(), 1u);
        EXPECT_TRUE(r->notes.empty());
      } else {
        EXPECT_TRUE(r->keys.empty());
        // Comparing the whole list checks kind and text and also that no second note was added.
        EXPECT_EQ(r->notes, (std::vector<Note>{{NoteKind::kCertificatesOnly, kCertsOnlyNote}}));
      }
      break;
    }
    case Want::kUnreadable:
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().Message(), Unreadable(c.detail));
      // An unreadable file carries no error kind. A caller that tests for the password kinds
      // therefore does not ask for another password when a new one would not help.
      EXPECT_EQ(r.error().Kind(), nullptr);
      break;
    case Want::kMessage:
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().Message(), c.detail);
      EXPECT_EQ(r.error().Kind(), nullptr);
      break;
    case Want::kPasswordRequired:
      ASSERT_FALSE(r.ok());
      // The kind is what callers branch on and the text is what users see, so the two are checked
      // separately. A required password and an incorrect one have different kinds and different
      // texts.
      EXPECT_TRUE(r.error().Is(ErrPasswordRequired));
      EXPECT_EQ(r.error().Message(), "This PKCS#12 file is password protected. Enter its password");
      break;
    case Want::kPasswordIncorrect:
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect));
      EXPECT_EQ(r.error().Message(), "Incorrect password. Check the password and try again");
      break;
  }
}

// Names for ReadFixture. In the tables their order is the order Parse must return: leaf,
// intermediate, root for a key with its chain, but root before intermediate for the trust stores,
// which have no leaf.
const char* kLeaf = "leaf.der";
const char* kEcLeaf = "ec-leaf.der";
const char* kInter = "inter.der";
const char* kRoot = "root.der";

// The same file often appears with several passwords, because the outcome depends on the pair:
// openssl-default.p12 opens, asks for a password or calls it incorrect. A file without a MAC is
// refused when a password is given, since nothing in it can confirm that password. The lambda at
// the end turns the row name into the test name, as in ToolFiles/Pkcs12File.Parses/OpensslDefault,
// so row names must be unique within the table and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    ToolFiles, Pkcs12File,
    ::testing::Values(
        // OpenSSL 3 defaults: PBES2/AES-256-CBC, HMAC-SHA-256.
        FileCase{"OpensslDefault",
                 "openssl-default.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf, kInter, kRoot}},
        FileCase{"OpensslDefaultNoPassword", "openssl-default.p12", "", Want::kPasswordRequired},
        FileCase{"OpensslDefaultWrongPassword", "openssl-default.p12", "wrong",
                 Want::kPasswordIncorrect},
        FileCase{"OpensslDefaultPasswordCaseMatters", "openssl-default.p12", "olvanta-test-1",
                 Want::kPasswordIncorrect},
        // -legacy: RC2-40 certificates, 3DES key, HMAC-SHA-1.
        FileCase{"OpensslLegacy",
                 "openssl-legacy.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf, kInter, kRoot}},
        FileCase{"OpensslRc2128", "openssl-rc2-128.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{"OpensslAes128Aes192Sha512Mac",
                 "openssl-aes128-sha512mac.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kEcLeaf}},
        FileCase{"OpensslEmptyPassword",
                 "openssl-emptypw.p12",
                 "",
                 Want::kChain,
                 "",
                 {kLeaf, kInter, kRoot}},
        FileCase{"OpensslEmptyPasswordGivenOne", "openssl-emptypw.p12", "x",
                 Want::kPasswordIncorrect},
        FileCase{"OpensslNoMac", "openssl-nomac.p12", "", Want::kChain, "", {kLeaf}},
        FileCase{"OpensslNoMacWithPassword", "openssl-nomac.p12", kPassword, Want::kUnreadable,
                 "no MAC in data"},
        FileCase{"OpensslNoKeys", "openssl-nokeys.p12", kPassword, Want::kUnreadable,
                 "private key missing"},
        FileCase{"JavaTrustStore",
                 "java-truststore.p12",
                 kPassword,
                 Want::kCertsOnly,
                 "",
                 {kRoot, kInter}},
        FileCase{"JavaTrustStoreNoPassword", "java-truststore.p12", "", Want::kPasswordRequired},
        FileCase{"JavaKeyStore",
                 "java-keystore.p12",
                 "java-Olvanta-test-1",
                 Want::kChain,
                 "",
                 {kLeaf, kInter, kRoot}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each limit is tested from outside, and where a valid value exists, from inside. PBMAC1 key
// lengths 19 and 65 fail while 20 and 64 pass; IV lengths 15 and 17 miss the block size of 16 by
// one, while 32 shows that a multiple is not enough. A file without a key opens as a trust store
// just when its certificates are all marked and sit in a single item; partly marked, unmarked or
// split over two items it ends in "private key missing". The rows with object identifiers pin that
// the message names the algorithm found in the file.
INSTANTIATE_TEST_SUITE_P(
    HandBuilt, Pkcs12File,
    ::testing::Values(
        FileCase{"TwoKeys", "hand-two-keys.p12", kPassword, Want::kUnreadable,
                 "expected exactly one key bag"},
        FileCase{"ThreeItems", "hand-three-items.p12", kPassword, Want::kUnreadable,
                 "expected between 1 and 2 items in the authenticated safe, but this file has 3"},
        FileCase{"ZeroItems", "hand-zero-items.p12", kPassword, Want::kUnreadable,
                 "expected between 1 and 2 items in the authenticated safe, but this file has 0"},
        FileCase{"X25519Key", "hand-x25519-key.p12", kPassword, Want::kMessage,
                 "unsupported private key type X25519"},
        FileCase{"PlainKeyBag",
                 "hand-plain-key-bag.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kEcLeaf, kInter}},
        FileCase{"KeyOnly", "hand-key-only.p12", kPassword, Want::kUnreadable,
                 "certificate missing"},
        FileCase{"CertificateOnlyUnmarked", "hand-cert-only-unmarked.p12", kPassword,
                 Want::kUnreadable, "private key missing"},
        FileCase{"TrustStore",
                 "hand-truststore-marked.p12",
                 kPassword,
                 Want::kCertsOnly,
                 "",
                 {kRoot, kInter}},
        FileCase{"TrustStorePartlyMarked", "hand-truststore-partly-marked.p12", kPassword,
                 Want::kUnreadable, "private key missing"},
        FileCase{"TrustStoreTwoItems", "hand-truststore-two-items.p12", kPassword,
                 Want::kUnreadable, "private key missing"},
        FileCase{"TrustStoreWithoutBags", "hand-truststore-empty-safe.p12", kPassword,
                 Want::kUnreadable, "certificate missing"},
        FileCase{"OtherBagsPassedOver",
                 "hand-other-bags-skipped.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kEcLeaf}},
        FileCase{"MacZeroLengthPassword",
                 "hand-mac-zero-length-password.p12",
                 "",
                 Want::kChain,
                 "",
                 {kEcLeaf}},
        FileCase{"MacZeroLengthPasswordGivenOne", "hand-mac-zero-length-password.p12", "x",
                 Want::kPasswordIncorrect},
        FileCase{"MacEmptyBmpPassword",
                 "hand-mac-empty-bmp-password.p12",
                 "",
                 Want::kChain,
                 "",
                 {kEcLeaf}},
        FileCase{"NoMacPlain", "hand-nomac-plain.p12", "", Want::kChain, "", {kEcLeaf}},
        FileCase{"NoMacPlainWithPassword", "hand-nomac-plain.p12", "x", Want::kUnreadable,
                 "no MAC in data"},
        FileCase{"NoMacEncrypted", "hand-nomac-encrypted.p12", "", Want::kChain, "", {kEcLeaf}},
        FileCase{"EnvelopedDataItem", "hand-bad-content-type.p12", kPassword, Want::kUnreadable,
                 "only data and encryptedData content types are supported in authenticated safe"},
        FileCase{"EncryptedDataVersion1", "hand-encrypted-data-v1.p12", kPassword,
                 Want::kUnreadable, "only version 0 of EncryptedData is supported"},
        FileCase{"SdsiCertificateBag", "hand-sdsi-cert-bag.p12", kPassword, Want::kUnreadable,
                 "only X509 certificates are supported in cert bags"},
        FileCase{"TwoCertificatesInOneBag", "hand-two-certs-in-bag.p12", kPassword,
                 Want::kUnreadable, "expected exactly one certificate in the certBag"},
        FileCase{"EmptyCertificateBag", "hand-empty-cert-bag.p12", kPassword, Want::kUnreadable,
                 "expected exactly one certificate in the certBag"},
        FileCase{"MacMd5", "hand-mac-md5.p12", kPassword, Want::kUnreadable,
                 "MAC digest algorithm not supported: 1.2.840.113549.2.5"},
        FileCase{"MacSha384", "hand-mac-sha384.p12", kPassword, Want::kUnreadable,
                 "MAC digest algorithm not supported: 2.16.840.1.101.3.4.2.2"},
        FileCase{"MacSha1", "hand-mac-sha1.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{"MacSha512", "hand-mac-sha512.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{"MacIterationsOmitted",
                 "hand-mac-iterations-default.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf}},
        FileCase{"Pbmac1KeyLength19", "hand-pbmac1-keylen-19.p12", kPassword, Want::kUnreadable,
                 "PBMAC1 key length 19 is outside 20 to 64 octets"},
        FileCase{
            "Pbmac1KeyLength20", "hand-pbmac1-keylen-20.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{
            "Pbmac1KeyLength64", "hand-pbmac1-keylen-64.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{"Pbmac1KeyLength65", "hand-pbmac1-keylen-65.p12", kPassword, Want::kUnreadable,
                 "PBMAC1 key length 65 is outside 20 to 64 octets"},
        FileCase{"Pbmac1KeyLengthAbsent", "hand-pbmac1-keylen-absent.p12", kPassword,
                 Want::kUnreadable, "PBMAC1 requires an explicit key length"},
        FileCase{"Pbmac1Sha512WithDefaultPrf",
                 "hand-pbmac1-sha512-prf-absent.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf}},
        FileCase{"Pbmac1Sha1WithSha512Prf",
                 "hand-pbmac1-sha512-sha1.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf}},
        FileCase{"Pbmac1WrongPassword", "hand-pbmac1-keylen-20.p12", "wrong",
                 Want::kPasswordIncorrect},
        FileCase{"Pbmac1PrfSha384", "hand-pbmac1-prf-sha384.p12", kPassword, Want::kUnreadable,
                 "PBMAC1 prf 1.2.840.113549.2.10 is not supported"},
        FileCase{"Pbmac1MacSha384", "hand-pbmac1-mac-sha384.p12", kPassword, Want::kUnreadable,
                 "MAC digest algorithm not supported: 1.2.840.113549.2.10"},
        FileCase{"Pbmac1Scrypt", "hand-pbmac1-kdf-other.p12", kPassword, Want::kUnreadable,
                 "PBMAC1 kdf algorithm 1.3.6.1.4.1.11591.4.11 is not supported"},
        FileCase{"Pbes2Sha1DefaultPrfAes128Sha512Aes192",
                 "hand-pbes2-sha1-prf-absent-aes128.p12",
                 kPassword,
                 Want::kChain,
                 "",
                 {kLeaf}},
        FileCase{"Pbes2Iv0", "hand-pbes2-iv-0.p12", kPassword, Want::kUnreadable,
                 "invalid IV length in PBES2 encryption scheme (IV length 0 does not match "
                 "block size 16)"},
        FileCase{"Pbes2Iv8", "hand-pbes2-iv-8.p12", kPassword, Want::kUnreadable,
                 "invalid IV length in PBES2 encryption scheme (IV length 8 does not match "
                 "block size 16)"},
        FileCase{"Pbes2Iv15", "hand-pbes2-iv-15.p12", kPassword, Want::kUnreadable,
                 "invalid IV length in PBES2 encryption scheme (IV length 15 does not match "
                 "block size 16)"},
        FileCase{"Pbes2Iv17", "hand-pbes2-iv-17.p12", kPassword, Want::kUnreadable,
                 "invalid IV length in PBES2 encryption scheme (IV length 17 does not match "
                 "block size 16)"},
        FileCase{"Pbes2Iv32", "hand-pbes2-iv-32.p12", kPassword, Want::kUnreadable,
                 "invalid IV length in PBES2 encryption scheme (IV length 32 does not match "
                 "block size 16)"},
        FileCase{"Pbes2PrfSha384", "hand-pbes2-prf-sha384.p12", kPassword, Want::kUnreadable,
                 "pbes2 prf 1.2.840.113549.2.10 is not supported"},
        FileCase{"Pbes2TripleDes", "hand-pbes2-cipher-3des.p12", kPassword, Want::kUnreadable,
                 "pbes2 algorithm 1.2.840.113549.3.7 is not supported"},
        FileCase{"Pbes2Scrypt", "hand-pbes2-kdf-scrypt.p12", kPassword, Want::kUnreadable,
                 "pbes2 kdf algorithm 1.3.6.1.4.1.11591.4.11 is not supported"},
        FileCase{"Pbes2SaltNotOctets", "hand-pbes2-salt-not-octets.p12", kPassword,
                 Want::kUnreadable, "only octet string salts are supported for pbes2/pbkdf2"},
        FileCase{"PbeMd5Des", "hand-pbe-md5-des.p12", kPassword, Want::kUnreadable,
                 "pbe algorithm 1.2.840.113549.1.5.3 is not supported"},
        FileCase{"Pbe3DesBoth", "hand-pbe-3des-sha1.p12", kPassword, Want::kChain, "", {kLeaf}},
        FileCase{"BadPadding", "hand-bad-padding.p12", kPassword, Want::kUnreadable,
                 "decryption error, incorrect padding"},
        FileCase{"NotBlockMultiple", "hand-not-block-multiple.p12", kPassword, Want::kUnreadable,
                 "input is not a multiple of the block size"},
        FileCase{"EmptyEncryptedContent", "hand-empty-encrypted.p12", kPassword, Want::kUnreadable,
                 "empty encrypted data"},
        FileCase{"AbsentEncryptedContent", "hand-encrypted-content-absent.p12", kPassword,
                 Want::kUnreadable, "empty encrypted data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pkcs12Reader, TheChainDecodingMessageIsShownNotTheTrustStoreOne) {
  // The trust-store decoding fails with "expected exactly 1 items ..." here,
  // the chain decoding with "private key missing": the latter is shown.
  Result<Parsed> r = Parse(ReadFixture("hand-truststore-two-items.p12"), kPassword);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), Unreadable("private key missing"));
  // The trust-store decoder is called directly because Parse does not show its message. This
  // proves that the two decoders really disagree about the file, without which the check above
  // would say nothing about the choice between them.
  auto trust = DecodePkcs12TrustStore(ReadFixture("hand-truststore-two-items.p12"), kPassword);
  ASSERT_FALSE(trust.ok());
  // The decoder's own message still has the "pkcs12: " prefix, which Parse removes before it puts
  // the text into its frame.
  EXPECT_EQ(trust.error().Message(),
            "pkcs12: expected exactly 1 items in the authenticated safe, but this file has 2");
}

// A password that the BMPString cannot carry is answered like a wrong one
// (the file keeps waiting for a password), with a message saying why; the
// decoder tells it apart by kind.
TEST(Pkcs12Reader, PasswordOutsideUcs2) {
  // One file has a MAC and the other has none. The second would answer an ordinary password with
  // "no MAC in data", so getting the encoding message for both shows that the password is
  // converted before the MAC is looked for.
  for (const char* file : {"openssl-default.p12", "hand-nomac-plain.p12"}) {
    const Bytes data = ReadFixture(file);
    // U+1F600 lies above U+FFFF, so it does not fit one 16-bit unit. The hex escape ends before
    // the "w" because that is not a hex digit; a following letter from a to f would be read as
    // part of the escape.
    Result<Parsed> r = Parse(data, "pass\xF0\x9F\x98\x80word");  // U+1F600
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect)) << file;
    EXPECT_EQ(r.error().Message(),
              "The password contains characters that cannot be encoded in UCS-2 (such as "
              "emoji). Check the password and try again")
        << file;
    // Here the kind is ErrPasswordNotEncodable, which Parse turns into ErrPasswordIncorrect with a
    // longer text. Both levels are checked so that neither the distinction below nor the
    // translation above gets lost.
    auto chain = DecodePkcs12Chain(data, "\xF0\x9F\x98\x80");
    ASSERT_FALSE(chain.ok());
    EXPECT_TRUE(chain.error().Is(ErrPasswordNotEncodable)) << file;
    EXPECT_EQ(chain.error().Message(),
              "pkcs12: string contains characters that cannot be encoded in UCS-2");
  }
  // Characters of the BMP, also above U+00FF, are fine (they just do not match).
  Result<Parsed> r = Parse(ReadFixture("openssl-default.p12"), "\xE2\x84\x95");  // U+2115
  // The three octets E2 84 95 decode to 0x2115, which fits one 16-bit unit. The password is thus
  // encoded and tried, and it fails as an ordinary wrong one.
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect));
}

// Zero octets and other octets after the file take different paths. Zeros still count as PKCS#12
// and get a precise reason; something else makes the whole input unrecognized.
TEST(Pkcs12Reader, TrailingBytes) {
  Bytes data = ReadFixture("openssl-default.p12");
  Bytes zeros = data;
  // Detection passes over the zero padding but the decoder does not, so the user learns about the
  // trailing data although the password is right.
  zeros.insert(zeros.end(), {0, 0, 0});
  EXPECT_TRUE(IsPKCS12(zeros));
  Result<Parsed> r = Parse(zeros, kPassword);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), Unreadable("trailing data found"));

  // Starts again from the untouched copy, so the single octet 01 is the one difference from a file
  // that opens.
  Bytes other = data;
  other.push_back(1);
  EXPECT_FALSE(IsPKCS12(other));
  r = Parse(other, kPassword);
  ASSERT_FALSE(r.ok());
  // The general message comes from Parse itself, without the PKCS#12 frame, because after the
  // failed detection the PKCS#12 reader has no part in the answer.
  EXPECT_EQ(r.error().Message(),
            "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12 (.pfx/.p12) "
            "certificates and unencrypted private keys");
}

TEST(Pkcs12Reader, Base64WrappedFileUsesThePassword) {
  // The text goes to Parse as it is; unwrapping the Base64 is the reader's work, and the password
  // has to survive that detour. The checks match those for the binary file: same format name,
  // three certificates and no note about the wrapping.
  Bytes text = ReadFixture("openssl-default.p12.b64");
  Result<Parsed> r = Parse(text, kPassword);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->format.Text(), "PKCS#12");
  EXPECT_TRUE(r->notes.empty());
  EXPECT_EQ(r->certificates.size(), 3u);
  // The same text without a password must ask for one. This shows that password errors also pass
  // through the unwrapping instead of turning into "unrecognized content".
  r = Parse(text, "");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrPasswordRequired));
}

// ---- The decoder's own messages -------------------------------------------------

TEST(Pkcs12Decoder, IncorrectPasswordIsAKind) {
  // The decoder has its own kind for a failed password. Parse translates it: the table above
  // expects ErrPasswordIncorrect for this same file and password.
  auto r = DecodePkcs12Chain(ReadFixture("openssl-default.p12"), "wrong");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrDecryptionPasswordIncorrect));
  EXPECT_EQ(r.error().Message(), "pkcs12: decryption password incorrect");
  // An empty password is just another wrong one for the decoder. Telling "required" from
  // "incorrect" is left to Parse, which answers ErrPasswordRequired for this file in the
  // JavaTrustStoreNoPassword row.
  auto t = DecodePkcs12TrustStore(ReadFixture("java-truststore.p12"), "");
  ASSERT_FALSE(t.ok());
  EXPECT_TRUE(t.error().Is(ErrDecryptionPasswordIncorrect));
}

// Runs the decoder without Parse around it, so the messages appear with their prefix. The cases
// also fix which check answers first when an input has more than one fault.
TEST(Pkcs12Decoder, MessagesCarryThePrefix) {
  Bytes data = ReadFixture("openssl-default.p12");
  struct Case {
    Bytes input;
    std::string password;
    std::string message;  // exact, or a prefix when it ends in ": "
  };
  // A single zero octet is enough to count as trailing data.
  Bytes zeros = data;
  zeros.push_back(0);
  // Without its last octet the file is shorter than the length in its outer DER header says, so
  // reading fails at the first step.
  Bytes cut(data.begin(), data.end() - 1);
  // The octets 04 00 are an empty OCTET STRING, which is well-formed DER but not the SEQUENCE a
  // PFX starts with. With the second password, U+10000, the same input gives the encoding message
  // instead; that is the first code point beyond 16 bits.
  std::vector<Case> cases = {
      {zeros, kPassword, "pkcs12: trailing data found"},
      {cut, kPassword, "pkcs12: error reading P12 data: "},
      {{0x04, 0x00}, kPassword, "pkcs12: error reading P12 data: "},
      // The password is encoded before the file is looked at.
      {{0x04, 0x00},
       "\xF0\x90\x80\x80",
       "pkcs12: string contains characters that cannot be encoded in UCS-2"},
      {ReadFixture("hand-version-2.p12"), kPassword, "pkcs12: PFX version 2 is not supported"},
      {ReadFixture("hand-nomac-plain.p12"), kPassword, "pkcs12: no MAC in data"},
      {ReadFixture("hand-key-only.p12"), kPassword, "pkcs12: certificate missing"},
  };
  for (const Case& c : cases) {
    auto r = DecodePkcs12Chain(c.input, c.password);
    ASSERT_FALSE(r.ok()) << c.message;
    // A message ending in ": " is followed by the words of the DER reader. Those are not pinned,
    // but the size check below demands that some reason follows.
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(r.error().Message().starts_with(c.message)) << r.error().Message();
      EXPECT_GT(r.error().Message().size(), c.message.size());
    } else {
      EXPECT_EQ(r.error().Message(), c.message);
    }
    // A damaged or unsupported file must not look like a password failure, or the caller would go
    // on asking for passwords that cannot help.
    EXPECT_FALSE(r.error().Is(ErrDecryptionPasswordIncorrect));
  }
}

TEST(Pkcs12Decoder, ChainKeepsBagOrderAndGivesTheRawKey) {
  // The decoder hands out the X25519 key, whereas Parse refuses the same file with "unsupported
  // private key type X25519". The decision about usable key types therefore lies above the
  // decoder.
  auto r = DecodePkcs12Chain(ReadFixture("hand-x25519-key.p12"), kPassword);
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_FALSE(r->key->IsSigner());
  EXPECT_EQ(r->key->TypeName(), "X25519");
  auto j = DecodePkcs12Chain(ReadFixture("java-keystore.p12"), "java-Olvanta-test-1");
  ASSERT_TRUE(j.ok()) << j.error().Message();
  // The decoder returns the leaf apart from the others: one certificate plus two CA certificates
  // make up the three that Parse lists for this file.
  EXPECT_EQ(ToBytes(j->certificate->Der()), ReadFixture("leaf.der"));
  EXPECT_EQ(j->caCertificates.size(), 2u);
  EXPECT_TRUE(j->key->rsa() != nullptr);
}

// ---- Public vectors -----------------------------------------------------------------

struct ExternalCase {
  const char* file;  // under the external folder
  const char* password;
  const char* leafCn;  // "" when the file must fail
  int certs = 1;
  // No row of the table below sets another type, so each of those keys must report "RSA".
  const char* keyType = "RSA";
};

// Files written by other software, read through Parse with the password that belongs to them. They
// check the reader against encodings that this project's own fixtures may not contain.
TEST(Pkcs12Vectors, GoPkcs12) {
  const std::vector<ExternalCase> cases = {
      {"go-pkcs12/windows-azure-tools-nullpw.p12", "", "Windows Azure Tools"},
      {"go-pkcs12/testing-example-com-emptypw.p12", "", "testing@example.com"},
      {"go-pkcs12/pbes2-aes256cbc.p12", "password", "*.ad.standalone.com"},
      {"go-pkcs12/pbes2-aes128cbc.p12", "rHyQTJsubhfxcpH5JttyilHE6BBsNoZp", "example-com"},
      {"go-pkcs12/pbes2-aes192cbc.p12", "password", "example-com"},
      {"go-pkcs12/rfc9579-a1.p12", "1234", "tt"},
      {"go-pkcs12/rfc9579-a2.p12", "1234", "tt"},
      {"go-pkcs12/rfc9579-a3.p12", "1234", "tt"},
  };
  for (const ExternalCase& c : cases) {
    // Adds the file name to failures inside the loop. An ASSERT here ends the whole test, so rows
    // after a failing one are not run.
    SCOPED_TRACE(c.file);
    Bytes data = ReadFileBytes(External(c.file));
    ASSERT_TRUE(IsPKCS12(data));
    Result<Parsed> r = Parse(data, c.password);
    ASSERT_TRUE(r.ok()) << r.error().Message();
    // at(0) throws on an empty list, which the framework reports as a failure, where [0] would be
    // undefined behaviour.
    EXPECT_EQ(CommonName(*r->certificates.at(0)), c.leafCn);
    // Has to be an ASSERT because the next line reads keys[0].
    ASSERT_EQ(r->keys.size(), 1u);
    EXPECT_EQ(r->keys[0]->TypeName(), c.keyType);
  }
  // A wrong password for the null-password file is incorrect, not required.
  Result<Parsed> r =
      Parse(ReadFileBytes(External("go-pkcs12/windows-azure-tools-nullpw.p12")), "x");
  ASSERT_FALSE(r.ok());
  // The file opens with the empty password, so a failed non-empty one cannot mean that a password
  // is still missing.
  EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect));
}

TEST(Pkcs12Vectors, Rfc9579FilesThatMustFail) {
  // A.4 (iteration count) and A.5 (salt) were altered: the MAC fails.
  for (const char* f : {"go-pkcs12/rfc9579-a4.p12", "go-pkcs12/rfc9579-a5.p12"}) {
    Result<Parsed> r = Parse(ReadFileBytes(External(f)), "1234");
    ASSERT_FALSE(r.ok()) << f;
    // The password is the right one for the unaltered files, but a changed salt or iteration count
    // derives another MAC key. The reader sees a MAC that does not match and cannot tell this from
    // a mistyped password.
    EXPECT_TRUE(r.error().Is(ErrPasswordIncorrect)) << f << ": " << r.error().Message();
  }
  // A.6 has no keyLength.
  Result<Parsed> r = Parse(ReadFileBytes(External("go-pkcs12/rfc9579-a6.p12")), "1234");
  ASSERT_FALSE(r.ok());
  // A missing length is a fault of the file and not of the password, so it is reported in the
  // unreadable frame.
  EXPECT_EQ(r.error().Message(), Unreadable("PBMAC1 requires an explicit key length"));
  // A trust store whose PBMAC1 key is one octet long: a salt was searched so
  // that another password collides. It must not open.
  r = Parse(ReadFileBytes(External("go-pkcs12/pbmac1-short-key-bypass.p12")), "realpassword");
  ASSERT_FALSE(r.ok());
  // A one-octet key has 256 possible values, so roughly one password in 256 would produce the same
  // MAC. Expecting the length message, and not an incorrect password, shows that the file is
  // refused for its key length whatever the password.
  EXPECT_EQ(r.error().Message(), Unreadable("PBMAC1 key length 1 is outside 20 to 64 octets"));
}

TEST(Pkcs12Vectors, Pyca) {
  struct Case {
    const char* file;
    const char* password;
    // For a readable file this selects one key or none as the expected number.
    bool key;
    int certs;
    const char* firstCn;  // "" for an unreadable file
  };
  // Ends with a slash because the file name is appended directly.
  const std::string dir = "pyca-cryptography-vectors/pkcs12/";
  const std::vector<Case> cases = {
      {"cert-key-aes256cbc.p12", "cryptography", true, 1, "cryptography CA"},
      {"cert-none-key-none.p12", "cryptography", true, 1, "cryptography CA"},
      {"cert-rc2-key-3des.p12", "cryptography", true, 1, "cryptography CA"},
      {"no-password.p12", "", true, 1, "cryptography CA"},
      {"name-1-pwd.p12", "password", true, 3, "cryptography CA"},
      {"name-1-no-pwd.p12", "", true, 3, "cryptography CA"},
      {"name-2-3-pwd.p12", "password", true, 3, "cryptography CA"},
      {"name-2-3-no-pwd.p12", "", true, 3, "cryptography CA"},
      {"name-all-pwd.p12", "password", true, 3, "cryptography CA"},
      {"name-unicode-no-pwd.p12", "", true, 3, "cryptography CA"},
      {"no-name-pwd.p12", "password", true, 3, "cryptography CA"},
      // A certificate without a key, not marked as trusted.
      {"cert-aes256cbc-no-key.p12", "cryptography", false, 0, ""},
      // A key without a certificate.
      {"no-cert-key-aes256cbc.p12", "cryptography", false, 0, ""},
      {"no-cert-name-all-pwd.p12", "password", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Result<Parsed> r = Parse(ReadFileBytes(External(dir + c.file)), c.password);
    // An empty name marks a row that must fail. Such a row checks the start of the message and
    // skips the rest, since there is no result to look into.
    if (*c.firstCn == '\0') {
      ASSERT_FALSE(r.ok());
      EXPECT_TRUE(r.error().Message().starts_with(kUnreadablePrefix)) << r.error().Message();
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().Message();
    // The cast matches the int in the table and avoids comparing signed with unsigned.
    EXPECT_EQ(static_cast<int>(r->certificates.size()), c.certs);
    EXPECT_EQ(CommonName(*r->certificates[0]), c.firstCn);
    EXPECT_EQ(r->keys.size(), c.key ? 1u : 0u);
  }
  // The file opened with its password in the loop above, so the error here is due to the missing
  // password alone.
  Result<Parsed> r = Parse(ReadFileBytes(External(dir + "name-1-pwd.p12")), "");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrPasswordRequired));
}

// Goes through a whole folder, so it checks totals and the allowed reasons for a refusal instead
// of single files. The order in which the directory is listed is unspecified and does not matter
// here.
TEST(Pkcs12Vectors, PkitsFilesAllOpen) {
  // Every PKITS file uses password "password" (SHA-1 MAC, 3DES). Those with
  // DSA keys hold no signer key, and two certificates carry a damaged
  // signature BIT STRING that the certificate parser refuses.
  const std::string dir = External("pyca-cryptography-vectors/x509/PKITS_data/pkcs12");
  int opened = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    Bytes data = ReadFileBytes(entry.path().string());
    Result<Parsed> r = Parse(data, "password");
    // Neither outcome is a failure by itself; an opened file must have one key and at least one
    // certificate, a refused one must give one of the two known reasons.
    if (r.ok()) {
      ++opened;
      EXPECT_EQ(r->keys.size(), 1u);
      EXPECT_GE(r->certificates.size(), 1u);
    } else {
      ++refused;
      EXPECT_TRUE(r.error().Message().starts_with("unsupported private key type DSA") ||
                  r.error().Message().starts_with(kUnreadablePrefix))
          << entry.path() << ": " << r.error().Message();
    }
  }
  // The lower bound also catches an empty folder, for which the loop would check nothing and the
  // test would otherwise pass.
  EXPECT_GE(opened, 395);
  // The upper bound keeps a regression from hiding among the refusals, whose messages alone would
  // be accepted in unlimited number.
  EXPECT_LE(refused, 10);
}

// ---- Primitives: password encoding, MAC, PBE -----------------------------------------

TEST(Pkcs12Password, BmpStringEncoding) {
  struct Case {
    const char* text;
    const char* hex;
  };
  // Each 16-bit unit is written high octet first, and two zero octets end the string. "Beavis" has
  // six characters and so becomes seven units, or 14 octets. U+FFFF is the highest code point that
  // fits. The empty text still yields the terminator 0000.
  for (const Case& c : std::vector<Case>{
           {"", "0000"},
           {"Beavis", "0042006500610076006900730000"},
           {"\xE2\x84\x95 - Double-struck N",
            "21150020002d00200044006f00750062006c0065002d00730074007200750063006b0020004e0000"},
           {"\xC3\xA4\xEF\xBF\xBF", "00e4ffff0000"},  // U+00E4, U+FFFF
           {"a\xFF", "0061fffd0000"},                 // an invalid byte counts as U+FFFD
       }) {
    auto p = EncodePkcs12Password(c.text);
    ASSERT_TRUE(p.ok()) << c.text;
    EXPECT_EQ(HexLower(p->bmp.view()), c.hex);
    // The UTF-8 form keeps the given octets, even the invalid FF that became U+FFFD in the other
    // form. Both forms are needed: the PKCS#12 derivation takes the BMP one, PBKDF2 the UTF-8 one.
    EXPECT_EQ(AsChars(p->utf8.view()), c.text);
  }
  auto bad = EncodePkcs12Password("\xF0\x9F\x80\x80 East wind (Mahjong)");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(),
            "pkcs12: string contains characters that cannot be encoded in UCS-2");
}

// Reads MacData from its DER; the views point into `der`.
MacData ReadMac(const Bytes& der) {
  // Because the result refers to these bytes, callers have to keep the buffer in a named variable
  // for as long as they use the MacData.
  der::Reader r(der);
  auto m = ReadMacData(r);
  EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().Message());
  // Nothing may be left over; a field that the reader passed by would show up here.
  EXPECT_TRUE(r.AtEnd());
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded by EXPECT
  // and an empty MacData lets the caller go on.
  return m.ok() ? *m : MacData{};
}

// Checks the MAC first as a bare computation against a fixed digest, then through VerifyPkcs12Mac
// with the same salt, iterations and message, so a fault can be placed in the derivation or in the
// reading of MacData.
TEST(Pkcs12Mac, Sha1KnownAnswer) {
  DerivationBudget budget;
  auto pw = EncodePkcs12Password("Sesame open");
  ASSERT_TRUE(pw.ok());
  // The salt and message are short fixed octets; with 2048 iterations and SHA-1 the result has 20
  // octets, which are the 40 hex digits below.
  Bytes salt = Hex("0102030405060708"), msg = Hex("0b0c0d0e0f");
  auto mac = Pkcs12Hmac(crypto::Hash::kSha1, pw->bmp.view(), salt, 2048, msg);
  ASSERT_TRUE(mac.ok());
  EXPECT_EQ(HexLower(*mac), "18203dff1e16f492f2afc891a9bad6ca9dee5193");

  // The same as MacData, then with the empty password and an unknown digest.
  auto macData = [&](const char* oid) {
    // Builds the nesting digest info, salt, iterations. The digest info holds the algorithm and
    // the MAC value; the algorithm has no parameters here and must still be accepted.
    return der::Sequence({der::Sequence({der::Sequence({der::ObjectIdentifier(der::Oid(oid))}),
                                         der::OctetString(*mac)}),
                          der::OctetString(salt), der::Integer(2048)});
  };
  // The two encodings get names because the MacData read from them points into them.
  Bytes sha1Der = macData("1.3.14.3.2.26"), unknownDer = macData("1.2.3");
  MacData m = ReadMac(sha1Der);
  // Both password forms are passed since the algorithm in the MacData decides which one is used:
  // the BMP form for this older scheme, UTF-8 for PBMAC1.
  auto ok = VerifyPkcs12Mac(m, pw->bmp.view(), pw->utf8.view(), msg, budget);
  ASSERT_TRUE(ok.ok());
  EXPECT_TRUE(*ok);
  auto empty = EncodePkcs12Password("");
  auto wrong = VerifyPkcs12Mac(m, empty->bmp.view(), empty->utf8.view(), msg, budget);
  // A MAC that does not match is a successful call with the value false. An error is kept for a
  // MAC that could not be computed at all, as with the unknown digest below, so callers have to
  // test both.
  ASSERT_TRUE(wrong.ok());
  EXPECT_FALSE(*wrong);
  auto unknown = VerifyPkcs12Mac(ReadMac(unknownDer), pw->bmp.view(), pw->utf8.view(), msg, budget);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Message(), "pkcs12: MAC digest algorithm not supported: 1.2.3");
}

// PBMAC1 MacData: PBKDF2 (salt 0102..08, `iterations`, `keyLength`, PRF
// hmacWithSHA512) and HMAC-SHA-256; legacy salt 090a0b0c and iterations 999.
Bytes Pbmac1MacData(ByteView digest, std::optional<int64_t> keyLength, int64_t iterations = 1000) {
  // The order is salt, iterations, key length, PRF. Iterations and key length are both INTEGERs,
  // so a reader can tell them apart by position alone; with the key length left out, the single
  // INTEGER is the iteration count.
  std::vector<Bytes> kdf = {der::OctetString(Hex("0102030405060708")), der::Integer(iterations)};
  if (keyLength) kdf.push_back(der::Integer(*keyLength));
  kdf.push_back(
      der::Sequence({der::ObjectIdentifier(der::Oid("1.2.840.113549.2.11")), der::Null()}));
  // The PBMAC1 parameters name the derivation first and the MAC scheme second. Using SHA-512 for
  // one and SHA-256 for the other shows up a reader that mixes up the two hashes.
  Bytes params = der::Sequence(
      {der::Sequence(
           {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.5.12")), der::Sequence(kdf)}),
       der::Sequence({der::ObjectIdentifier(der::Oid("1.2.840.113549.2.9")), der::Null()})});
  // The outer salt and count are required by the MacData layout but play no part in PBMAC1. They
  // differ from the inner ones on purpose of the check: a reader that used 999 instead of 1000
  // would compute another MAC.
  return der::Sequence(
      {der::Sequence(
           {der::Sequence({der::ObjectIdentifier(der::Oid("1.2.840.113549.1.5.14")), params}),
            der::OctetString(digest)}),
       der::OctetString(Hex("090a0b0c")), der::Integer(999)});
}

TEST(Pkcs12Mac, Pbmac1KnownAnswer) {
  DerivationBudget budget;
  // A full SHA-256 digest of 32 octets, given as a constant so that the check does not depend on
  // this project's own PBKDF2 and HMAC.
  Bytes expected = Hex("ff5c9f028cdc21a1a11712a8a0e4d42df8f68bc5bdece7decfd92e0c65cd1c6f");
  Bytes msg = Hex("0b0c0d0e0f");
  Bytes der = Pbmac1MacData(expected, 32);
  MacData m = ReadMac(der);
  auto right = EncodePkcs12Password("test-password");
  auto ok = VerifyPkcs12Mac(m, right->bmp.view(), right->utf8.view(), msg, budget);
  ASSERT_TRUE(ok.ok()) << ok.error().Message();
  EXPECT_TRUE(*ok);
  // The same MacData with another password must come back as false and not as an error.
  auto wrong = EncodePkcs12Password("wrong-password");
  auto no = VerifyPkcs12Mac(m, wrong->bmp.view(), wrong->utf8.view(), msg, budget);
  ASSERT_TRUE(no.ok());
  EXPECT_FALSE(*no);
}

TEST(Pkcs12Mac, Pbmac1KeyLengthBounds) {
  DerivationBudget budget;
  Bytes msg = Hex("0b0c0d0e0f");
  auto pw = EncodePkcs12Password("test-password");
  // Four lengths below the range and four above it, starting right next to its ends. The last one
  // is 2 to the power of 30, so it would mean deriving a gigabyte if the length were not refused
  // first.
  for (int64_t len : {1, 8, 16, 19, 65, 128, 1048576, 1073741824}) {
    // The digest is 32 zero octets because it does not matter: the length has to be refused before
    // a comparison could answer false.
    Bytes der = Pbmac1MacData(Bytes(32, 0), len);
    MacData m = ReadMac(der);
    auto r = VerifyPkcs12Mac(m, pw->bmp.view(), pw->utf8.view(), msg, budget);
    ASSERT_FALSE(r.ok()) << len;
    EXPECT_EQ(r.error().Message(),
              "pkcs12: PBMAC1 key length " + std::to_string(len) + " is outside 20 to 64 octets");
  }
  for (int64_t len : {20, 64}) {
    // Derives the expected key with the bare primitives. Salt, iteration count and PRF must stay
    // equal to those written by Pbmac1MacData, including its default of 1000 iterations, or the
    // digest will not match.
    auto key = crypto::Pbkdf2(crypto::Hash::kSha512, pw->utf8.view(), Hex("0102030405060708"), 1000,
                              static_cast<std::size_t>(len));
    ASSERT_TRUE(key.ok());
    // The MAC over the message uses SHA-256 whatever the key length, so both ends of the range
    // give a 32-octet digest.
    auto digest = crypto::Hmac(crypto::Hash::kSha256, key->view(), msg);
    ASSERT_TRUE(digest.ok());
    Bytes der = Pbmac1MacData(*digest, len);
    MacData m = ReadMac(der);
    auto r = VerifyPkcs12Mac(m, pw->bmp.view(), pw->utf8.view(), msg, budget);
    ASSERT_TRUE(r.ok()) << len << ": " << r.error().Message();
    EXPECT_TRUE(*r) << len;
  }
  // Without a length the reader must not fall back to a default such as the hash size; it reports
  // the omission.
  Bytes absentDer = Pbmac1MacData(Bytes(32, 0), std::nullopt);
  auto absent = VerifyPkcs12Mac(ReadMac(absentDer), pw->bmp.view(), pw->utf8.view(), msg, budget);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().Message(), "pkcs12: PBMAC1 requires an explicit key length");
}

// A crafted iteration count must not keep the reader busy for hours.
TEST(Pkcs12Mac, HugeIterationCountIsRefusedAtOnce) {
  DerivationBudget budget;
  Bytes msg = Hex("0b0c0d0e0f");
  auto pw = EncodePkcs12Password("test-password");
  // The braces make the shifted value 64 bits wide; shifting a 32-bit int by 40 would be
  // undefined. The result is the 1099511627776 of the message.
  Bytes der = Pbmac1MacData(Bytes(32, 0), 32, int64_t{1} << 40);
  auto r = VerifyPkcs12Mac(ReadMac(der), pw->bmp.view(), pw->utf8.view(), msg, budget);
  ASSERT_FALSE(r.ok());
  // This is the limit for a single derivation, 2000000. It answers before the limit for the whole
  // file, which has a message of its own.
  EXPECT_EQ(r.error().Message(),
            "pkcs12: iteration count 1099511627776 is above the supported 2000000");
}

// The views point into `der`.
AlgorithmIdentifier ReadAlg(const Bytes& der) {
  der::Reader r(der);
  auto a = ReadAlgorithmIdentifier(r);
  EXPECT_TRUE(a.ok());
  // As in ReadMac, a failure is recorded and an empty value returned, because ASSERT needs a void
  // function.
  return a.ok() ? *a : AlgorithmIdentifier{};
}

TEST(Pkcs12Pbe, TripleDesKnownAnswers) {
  DerivationBudget budget;
  // pbeWithSHAAnd3-KeyTripleDES-CBC, password "sesame", salt f1..f8, 4096
  // iterations.
  Bytes alg = der::Sequence(
      {der::ObjectIdentifier(der::Oid("1.2.840.113549.1.12.1.3")),
       der::Sequence({der::OctetString(Hex("f1f2f3f4f5f6f7f8")), der::Integer(4096)})});
  auto pw = EncodePkcs12Password("sesame");
  struct Case {
    const char* ciphertext;
    const char* plaintext;  // nullptr: bad padding
  };
  // Blocks have 8 octets. "A secret!" has 9, so 7 padding octets of value 7 fill the second block;
  // "A secret" has 8 and gets a whole block of padding. The first ciphertext block is the same in
  // both because the first 8 plaintext octets are. A padding value of 9 exceeds the block size,
  // and an ending of 04 02 claims two octets that are not both 2.
  for (const Case& c : std::vector<Case>{
           {"33ad5012f980097ddd9a8323acd2e7f5", "A secret!"},
           {"336fe725f2901c412faa6358d69d672d", "A secret"},
           {"350cc08daba95d307f9aec6ad89b9cd9", nullptr},  // padding byte 9
           {"b2f96e0660ae20cf08a07bd96b20ef41", nullptr},  // padding ... 04 02
       }) {
    auto r = PbeDecrypt(ReadAlg(alg), *pw, Hex(c.ciphertext), budget);
    if (c.plaintext != nullptr) {
      ASSERT_TRUE(r.ok()) << r.error().Message();
      EXPECT_EQ(AsChars(r->view()), c.plaintext);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().Message(), "pkcs12: decryption error, incorrect padding");
    }
  }
  // These are 10 octets, one block and two more, so the input is refused for its length before
  // padding comes into it.
  auto notBlocks = PbeDecrypt(ReadAlg(alg), *pw, Hex("3373f39fda49aefca09a"), budget);
  ASSERT_FALSE(notBlocks.ok());
  EXPECT_EQ(notBlocks.error().Message(), "pkcs12: input is not a multiple of the block size");
  // Zero is a multiple of the block size, so the check above would let empty input through; it
  // needs its own check, as there is no last octet to read the padding from.
  auto empty = PbeDecrypt(ReadAlg(alg), *pw, ByteView(), budget);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().Message(), "pkcs12: empty encrypted data");
}

TEST(Pkcs12Pbe, Pbes2RoundTripThroughTheEncoderHalf) {
  DerivationBudget budget;
  // The password contains U+00E4, which is C3 A4 in UTF-8 but 00 E4 in the BMP form. Decryption
  // would fail if the two sides used different forms.
  auto pw = EncodePkcs12Password("p\xC3\xA4ss");
  // Three PRFs times three key sizes give nine round trips. The key sizes matter with SHA-1, whose
  // 20-octet output covers an AES-128 key in one block but needs two for the longer keys.
  for (crypto::Hash prf : {crypto::Hash::kSha1, crypto::Hash::kSha256, crypto::Hash::kSha512}) {
    for (crypto::Cipher cipher :
         {crypto::Cipher::kAes128Cbc, crypto::Cipher::kAes192Cbc, crypto::Cipher::kAes256Cbc}) {
      Pbes2Params params;
      params.prf = prf;
      params.cipher = cipher;
      // A tiny count is enough here, since the test is about both sides agreeing and not about the
      // cost.
      params.iterations = 3;
      params.salt = Bytes(16, 0x5a);
      // AES works on 16-octet blocks for all three key sizes, so the IV length is the same
      // throughout.
      params.iv = Bytes(16, 0xa5);
      // Five octets are less than a block, so the round trip also covers adding and removing 11
      // octets of padding.
      Bytes plain = {1, 2, 3, 4, 5};
      auto ct = Pbes2Encrypt(params, pw->utf8.view(), plain);
      ASSERT_TRUE(ct.ok());
      // The encoded identifier is a temporary that the result of ReadAlg points into. It lives
      // until the end of the full expression, so the calls must stay together; storing the ReadAlg
      // result in a variable first would leave it with dangling views.
      auto back = PbeDecrypt(ReadAlg(EncodePbes2AlgorithmIdentifier(params)), *pw, *ct, budget);
      ASSERT_TRUE(back.ok()) << back.error().Message();
      EXPECT_EQ(ToBytes(back->view()), plain);
    }
  }
}

// ---- Robustness -----------------------------------------------------------------------

TEST(Pkcs12Robustness, MutatedFilesEndInAResult) {
  // Most damaged copies are expected to fail, so the outcome itself is not checked. What counts is
  // that Parse returns, and that a success brings at least one certificate or key.
  auto check = [](ByteView data) {
    // Both passwords are tried because the files differ: those without a MAC refuse a non-empty
    // password early, while the OpenSSL file needs one to get past its MAC.
    for (const char* pw : {"", "Olvanta-test-1"}) {
      Result<Parsed> r = Parse(data, pw);
      if (r.ok()) {
        EXPECT_TRUE(!r->certificates.empty() || !r->keys.empty());
      }
    }
    (void)IsPKCS12(data);
  };
  // No MAC and a single iteration: every bit of every byte reaches the
  // decryption and bag parsing.
  olvanta::testing::ForEachMutation(ReadFixture("hand-nomac-encrypted.p12"), 1, 1, false, check);
  // A MAC-protected OpenSSL file: every truncation, a bit of every 7th byte.
  olvanta::testing::ForEachMutation(ReadFixture("openssl-default.p12"), 1, 7, true, check);
  // Without a MAC no digest check turns a damaged copy away before its bags are parsed.
  olvanta::testing::ForEachMutation(ReadFixture("hand-nomac-plain.p12"), 3, 1, true, check);
}

// The key-derivation work of one file is bounded as a whole. The fixture
// keeps every count at the per-derivation limit and needs no password; its
// MAC matches only on the second (zero-length) check, and its chain reading
// would fail only after every decryption. The budget stops it before the
// first decryption, so the file ends in the error, whatever its other
// faults.
TEST(Pkcs12Reader, DerivationBudgetStopsCostlyFile) {
  const Bytes data = ReadFixture("hand-costly-kdf.p12");
  ASSERT_TRUE(IsPKCS12(data));
  Result<Parsed> r = Parse(data, "");
  ASSERT_FALSE(r.ok());
  // A failure with an empty password often means that one is required. Here a password could not
  // help, so the budget error has to come through instead.
  EXPECT_FALSE(r.error().Is(ErrPasswordRequired));
  EXPECT_EQ(r.error().Message(),
            Unreadable("the key derivation of this file needs more than 3000000 iteration "
                       "blocks in total"));
  auto chain = DecodePkcs12Chain(data, "");
  ASSERT_FALSE(chain.ok());
  auto trust = DecodePkcs12TrustStore(data, "");
  ASSERT_FALSE(trust.ok());
  // Both decoders stop for the same reason, so the text does not depend on which of the two errors
  // Parse passes on.
  EXPECT_EQ(trust.error().Message(), chain.error().Message());
}

// The inputs of one Spend call and its expected price. The price is the output length divided by
// the hash length, rounded up, times the iterations.
struct BudgetCase {
  const char* name;
  std::uint64_t iterations;
  std::size_t outLen;
  std::size_t hashLen;
  std::uint64_t cost;  // derivation blocks times iterations
};

// Stateless; it carries the parameter type for the cost table below.
class DerivationBudgetCost : public ::testing::TestWithParam<BudgetCase> {};

// Each derivation costs its iterations once per output block of the hash;
// a derivation that does not fit is refused and takes nothing.
TEST_P(DerivationBudgetCost, SpendsBlocksTimesIterations) {
  const BudgetCase& c = GetParam();
  // A budget of exactly the expected cost pins the price from both sides: a higher one would be
  // refused and a lower one would leave a remainder.
  DerivationBudget exact(c.cost);
  ASSERT_TRUE(exact.Spend(c.iterations, c.outLen, c.hashLen).ok());
  EXPECT_EQ(exact.Left(), 0u);

  // One unit less must be refused as a whole; spending what is there and failing afterwards would
  // show up in Left() below.
  DerivationBudget shy(c.cost - 1);
  Status refused = shy.Spend(c.iterations, c.outLen, c.hashLen);
  ASSERT_FALSE(refused.ok());
  // The text names 3000000 although this budget was created with another amount, so the figure is
  // a fixed part of the message and not the limit of the object.
  EXPECT_EQ(refused.error().Message(),
            "pkcs12: the key derivation of this file needs more than 3000000 iteration blocks in "
            "total");
  EXPECT_EQ(shy.Left(), c.cost - 1);
}

// Examples of the rounding: a 32-octet key from SHA-1 takes two blocks of 20, so 10000 iterations
// cost 20000, while an 8-octet IV still costs one full block. A 64-octet key takes four blocks and
// 8000000 units. That is above the file limit named in the message and fits here because the test
// sets the budget itself.
INSTANTIATE_TEST_SUITE_P(Pkcs12, DerivationBudgetCost,
                         ::testing::Values(BudgetCase{"MacSha256", 2048, 32, 32, 2048},
                                           BudgetCase{"Pbkdf2Sha1Aes256Key", 10000, 32, 20, 20000},
                                           BudgetCase{"Pkmk19Ahi6PjpChx", 2048, 24, 20, 4096},
                                           BudgetCase{"Pkcs12KdfIv", 50000, 8, 20, 50000},
                                           BudgetCase{"Pbmac1Sha1Key64", 2'000'000, 64, 20,
                                                      8'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exports of real tools stay far below the budget: their whole work is
// spent from one budget, and what is left shows how much they used.
TEST(Pkcs12Reader, RealExportsStayUnderTheBudget) {
  // The Java defaults of older releases: MAC 100,000, a 3DES key and RC2-40
  // certificates at 50,000 iterations.
  DerivationBudget budget;
  // The MAC key equals the SHA-1 output of 20 octets, so it costs one block, or 100000.
  ASSERT_TRUE(budget.Spend(100'000, 20, 20).ok());
  // 24 octets of 3DES key need two blocks, which doubles the price to 100000. The 8-octet IV that
  // follows is derived separately and costs 50000.
  ASSERT_TRUE(budget.Spend(50'000, 24, 20).ok());
  ASSERT_TRUE(budget.Spend(50'000, 8, 20).ok());
  // The RC2-40 key has just 5 octets but is charged a full block, and so is its IV.
  ASSERT_TRUE(budget.Spend(50'000, 5, 20).ok());
  ASSERT_TRUE(budget.Spend(50'000, 8, 20).ok());
  // The five derivations add up to 350000. Out of 3000000 that leaves 2650000, above the 2400000
  // that the comparison asks for. Multiplying before dividing keeps the integer result from being
  // rounded too early.
  EXPECT_GT(budget.Left(), kMaxDerivationWork * 8 / 10);
}

// Every identifier of the PKCS#7 and PKCS#12 code, written as bytes, is the
// one its comment names.
TEST(Pkcs12Oids, BytesAreTheNamedIdentifiers) {
  // The dotted text is written independently of the bytes, so a wrong octet in a constant shows up
  // as a different number. A constant added to the header is not covered until it gets a row here.
  const std::pair<ByteView, const char*> table[] = {
      {oids::kPkcs7Data, "1.2.840.113549.1.7.1"},
      {oids::kPkcs7SignedData, "1.2.840.113549.1.7.2"},
      {oids::kPkcs7EncryptedData, "1.2.840.113549.1.7.6"},
      {oids::kSha1, "1.3.14.3.2.26"},
      {oids::kSha256, "2.16.840.1.101.3.4.2.1"},
      {oids::kSha512, "2.16.840.1.101.3.4.2.3"},
      {oids::kHmacWithSha1, "1.2.840.113549.2.7"},
      {oids::kHmacWithSha256, "1.2.840.113549.2.9"},
      {oids::kHmacWithSha512, "1.2.840.113549.2.11"},
      {oids::kPbeSha1And3Des, "1.2.840.113549.1.12.1.3"},
      {oids::kPbeSha1And128Rc2, "1.2.840.113549.1.12.1.5"},
      {oids::kPbeSha1And40Rc2, "1.2.840.113549.1.12.1.6"},
      {oids::kPbkdf2, "1.2.840.113549.1.5.12"},
      {oids::kPbes2, "1.2.840.113549.1.5.13"},
      {oids::kPbmac1, "1.2.840.113549.1.5.14"},
      {oids::kAes128Cbc, "2.16.840.1.101.3.4.1.2"},
      {oids::kAes192Cbc, "2.16.840.1.101.3.4.1.22"},
      {oids::kAes256Cbc, "2.16.840.1.101.3.4.1.42"},
      {oids::kKeyBag, "1.2.840.113549.1.12.10.1.1"},
      {oids::kShroudedKeyBag, "1.2.840.113549.1.12.10.1.2"},
      {oids::kCertBag, "1.2.840.113549.1.12.10.1.3"},
      {oids::kX509CertificateBag, "1.2.840.113549.1.9.22.1"},
      {oids::kLocalKeyId, "1.2.840.113549.1.9.21"},
      {oids::kTrustedKeyUsage, "2.16.840.1.113894.746875.1.1"},
  };
  for (const auto& [bytes, dotted] : table) {
    // Checks first that the bytes are a well-formed identifier, then that they are the right one.
    EXPECT_TRUE(der::CheckOid(bytes).ok()) << dotted;
    EXPECT_EQ(der::OidToString(bytes), dotted);
  }
}

// The reader shows the PKCS#12 code's own messages without its prefix; the
// kind of the error decides, never its wording, and other errors (the
// certificate and key parsers', passed up as they are) keep their message.
TEST(Pkcs12Reason, KindDecides) {
  // The error refers to its kind by address, so this object has to outlive the cases below.
  const ErrorKind other{"other"};
  struct Case {
    const char* name;
    Error err;
    std::string want;
  };
  // The second row wraps a failure of a foreign kind: the added words stay and just the "pkcs12: "
  // in front goes. The third begins with the same letters but lacks the kind, so nothing may be
  // cut off.
  const Case cases[] = {
      {"own message", Pkcs12Error("trailing data found"), "trailing data found"},
      {"around a lower failure",
       Pkcs12Error(Error("decryption error, incorrect padding", &other), "decrypting: "),
       "decrypting: decryption error, incorrect padding"},
      {"plain text that looks like one", Error("pkcs12: written by someone else"),
       "pkcs12: written by someone else"},
      {"certificate parser", Error("x509: malformed certificate"), "x509: malformed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pkcs12Reason(c.err), c.want);
  }
  // Pkcs12Error adds the prefix that Pkcs12Reason takes away, so callers pass their text without
  // it.
  EXPECT_EQ(Pkcs12Error("x").Message(), "pkcs12: x");
  // Wrapping gives the error the PKCS#12 kind even if the inner one had another, which is what
  // lets Pkcs12Reason recognise it.
  EXPECT_TRUE(Pkcs12Error(Error("y", &other)).Is(ErrPkcs12));
}

}  // namespace
}  // namespace olvanta::certs
