// The PEM reader (parsePEM) through Parse: block types, notes and their
// order, the failure messages, and robustness against damaged text.
#include "certs/codec/pem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "read_fixtures.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::CertDers;
using olvanta::testing::External;
using olvanta::testing::ReadFileText;
using olvanta::testing::ReadFixture;

// Compared in full, both as a note and as an error message, so it must match the reader's text
// exactly. Reads also recognizes this note by its opening words.
const std::string kLegacyNote =
    "An encrypted legacy PEM private key was found. Olvanta v1.0 cannot decrypt encrypted PEM "
    "keys; it was not loaded.";
// When nothing else could be loaded, this same text is expected as the error message and not as a
// note.
const std::string kPkcs8Note =
    "An encrypted PKCS#8 private key was found. Olvanta v1.0 cannot decrypt encrypted PEM keys; it "
    "was not loaded.";

std::string Text(const char* fixture) {
  Bytes b = ReadFixture(fixture);
  return std::string(b.begin(), b.end());
}

// Wraps any bytes under any label, which lets the cases pair a label with contents that do not
// belong to it.
std::string Block(std::string_view label, ByteView der) {
  return codec::EncodePemBlock(label, der);
}

// The label must come with its quotes and escapes already in place, because it is inserted as it
// stands.
std::string Ignored(const std::string& quotedLabel) {
  return "A PEM block of type " + quotedLabel + " was ignored.";
}

// The cases fill the fields by position and leave trailing ones at their defaults, so inserting or
// reordering a field shifts the meaning of every case below. An expected errorPrefix needs an
// explicit "" in the place of error before it.
struct PemCase {
  const char* name;
  // A function and not a string, so the fixtures are read when the test runs and not while the
  // table is built.
  std::function<std::string()> text;
  std::vector<const char*> certs = {};  // fixture DER files, in order
  std::size_t keys = 0;
  // Exact texts in the order the reader must give them.
  std::vector<std::string> notes = {};
  std::string error = "";        // exact message when non-empty (and no certs/keys)
  std::string errorPrefix = "";  // message prefix when non-empty
};

void PrintTo(const PemCase& c, std::ostream* os) {
  *os << c.name;
}

class PemReader : public ::testing::TestWithParam<PemCase> {};

// A non-empty error or errorPrefix marks a case that must fail; its certs, keys and notes are then
// not looked at. The other cases must succeed and match on format, certificates, key count and
// notes.
TEST_P(PemReader, Reads) {
  const PemCase& c = GetParam();
  std::string text = c.text();
  Result<Parsed> r = Parse(AsBytes(text), "");
  if (!c.error.empty() || !c.errorPrefix.empty()) {
    ASSERT_FALSE(r.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(r.error().Message(), c.error);
    }
    if (!c.errorPrefix.empty()) {
      EXPECT_TRUE(r.error().Message().starts_with(c.errorPrefix)) << r.error().Message();
      // The prefix alone is not enough: some reason has to follow it.
      EXPECT_GT(r.error().Message().size(), c.errorPrefix.size());
    }
    return;
  }
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->format.Text(), "PEM");
  std::vector<Bytes> want;
  for (const char* f : c.certs)
    want.push_back(ReadFixture(f));
  // Compares the DER byte for byte, so order and repeated certificates count too.
  EXPECT_EQ(CertDers(*r), want);
  EXPECT_EQ(r->keys.size(), c.keys);
  EXPECT_EQ(NoteTexts(r->notes), c.notes);
  // Each note carries the kind the analysis grades it by.
  for (const Note& n : r->notes) {
    // Starts from the kind for ignored blocks, and the opening words of the two key notes override
    // it. A new sort of note would need its own line here, or it would be expected to be
    // kIgnoredPemBlock.
    NoteKind want = NoteKind::kIgnoredPemBlock;
    if (n.text.starts_with("An encrypted legacy PEM")) want = NoteKind::kEncryptedLegacyKey;
    if (n.text.starts_with("An encrypted PKCS#8")) want = NoteKind::kEncryptedPkcs8Key;
    EXPECT_EQ(n.kind, want) << n.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PemReader,
    ::testing::Values(
        PemCase{"OneCertificate", [] { return Text("leaf.pem"); }, {"leaf.der"}},
        PemCase{"KeyAndChainInAnyOrder",
                [] {
                  // Certificates must come out in text order, not sorted by issuer, with the key
                  // between them counted separately. The comment and blank lines between blocks
                  // must not disturb the reading.
                  return Text("inter.pem") + Text("leaf-key.pem") + "# comment\n" +
                         Text("root.pem") + "\n\n" + Text("leaf.pem");
                },
                {"inter.der", "root.der", "leaf.der"},
                1},
        PemCase{
            "OtherCertificateLabels",
            [] {
              // One certificate from the first block and three from each form of the chain make
              // seven. The repeats are expected, so the reader must not merge duplicates.
              return Block("X509 CERTIFICATE", ReadFixture("leaf.der")) +
                     Block("CERTIFICATE CHAIN", ReadFixture("chain.p7b.der")) +
                     Text("chain.p7b.pem");
            },
            {"leaf.der", "leaf.der", "inter.der", "root.der", "leaf.der", "inter.der", "root.der"}},
        PemCase{"TrustedCertificateWithoutTrustData",
                [] { return Text("root-trusted.pem"); },
                {"root.der"}},
        PemCase{"OpensslEcKeyWithParameters", [] { return Text("ec-key-with-params.pem"); }, {}, 1},
        PemCase{"Pkcs1Key", [] { return Text("key-pkcs1.pem"); }, {}, 1},
        PemCase{"RsaLabelHoldingPkcs8",
                [] { return Block("RSA PRIVATE KEY", ReadFixture("leaf-key.pk8.der")); },
                {},
                1},
        PemCase{"EcLabelHoldingPkcs8",
                [] { return Block("EC PRIVATE KEY", ReadFixture("leaf-key.pk8.der")); },
                {},
                1},
        PemCase{"PrivateKeyLabelHoldingSec1",
                [] { return Block("PRIVATE KEY", ReadFixture("ec-leaf-key.sec1.der")); },
                {},
                1},
        PemCase{"OnlyEncryptedPkcs8",
                [] { return Text("key-encrypted-pkcs8.pem"); },
                {},
                0,
                {},
                kPkcs8Note},
        PemCase{"CertificateAndLegacyEncryptedKey",
                [] { return Text("leaf.pem") + Text("key-legacy-encrypted.pem"); },
                {"leaf.der"},
                0,
                {kLegacyNote}},
        PemCase{"ProcTypeHeaderOnAnyKeyLabel",
                [] {
                  // Any value of the header marks the block; it is not decoded.
                  std::string b = Block("PRIVATE KEY", ReadFixture("leaf-key.pk8.der"));
                  // The position after the first newline is directly below the BEGIN line, where
                  // PEM headers belong, and the blank line ends them. The body is a readable key,
                  // yet no key may be loaded: only the certificate and the legacy note are
                  // expected.
                  return Text("leaf.pem") + b.insert(b.find('\n') + 1, "Proc-Type: whatever\n\n");
                },
                {"leaf.der"},
                0,
                {kLegacyNote}},
        PemCase{"OnlyPublicKey",
                [] { return Block("PUBLIC KEY", ReadFixture("leaf.der")); },
                {},
                0,
                {},
                Ignored("\"PUBLIC KEY\"")},
        PemCase{"TwoRequestsAndACertificate",
                [] {
                  // Two blocks with the same ignored label must give a single note. Their one-byte
                  // bodies are not valid requests, which shows that ignored blocks are not parsed.
                  return Block("CERTIFICATE REQUEST", Bytes{1}) + Text("leaf.pem") +
                         Block("CERTIFICATE REQUEST", Bytes{2});
                },
                {"leaf.der"},
                0,
                {Ignored("\"CERTIFICATE REQUEST\"")}},
        PemCase{"IgnoredLabelsAfterKeyNotesInFirstOccurrenceOrder",
                [] {
                  // Key notes come first, one per block in text order, so the PKCS#8 note appears
                  // twice around the legacy one. The ignored labels follow by first occurrence:
                  // FOO, then BAR, with the second FOO merged. EC PARAMETERS leaves no note at
                  // all.
                  return Block("FOO", Bytes{1}) + Text("key-encrypted-pkcs8.pem") +
                         Block("BAR", Bytes{2}) + Block("FOO", Bytes{3}) +
                         Text("key-legacy-encrypted.pem") + Block("EC PARAMETERS", Bytes{4}) +
                         Text("key-encrypted-pkcs8.pem") + Text("root.pem");
                },
                {"root.der"},
                0,
                {kPkcs8Note, kLegacyNote, kPkcs8Note, Ignored("\"FOO\""), Ignored("\"BAR\"")}},
        PemCase{"PublicKeyThenEncryptedKey",
                [] { return Block("PUBLIC KEY", Bytes{1}) + Text("key-encrypted-pkcs8.pem"); },
                {},
                0,
                {},
                kPkcs8Note + " " + Ignored("\"PUBLIC KEY\"")},
        PemCase{"LabelQuotedWithEscapes",
                [] { return Block("A\"B\\C\tD", Bytes{1}) + Text("leaf.pem"); },
                {"leaf.der"},
                0,
                {Ignored("\"A\\\"B\\\\C\\tD\"")}},
        PemCase{"EcParametersAlone",
                [] {
                  // This label is skipped without a note, so nothing was loaded and there is
                  // nothing to report; the general message is expected instead of an "ignored"
                  // one.
                  return Block("EC PARAMETERS", Bytes{6, 1, 0});
                },
                {},
                0,
                {},
                "No readable PEM certificate or private key blocks were found"},
        PemCase{
            "BadCertificateAmongGoodOnes",
            [] {
              // 30 00 is an empty SEQUENCE. One unreadable certificate must fail the whole input,
              // although the blocks before and after it are good.
              return Text("leaf.pem") + Block("CERTIFICATE", Bytes{0x30, 0x00}) + Text("root.pem");
            },
            {},
            0,
            {},
            "",
            "A PEM certificate block cannot be parsed: "},
        PemCase{"CertificateWithTrailingBytes",
                [] {
                  Bytes der = ReadFixture("leaf.der");
                  // The certificate itself is intact; the single extra byte must be enough to
                  // refuse it, so the DER has to fill the block exactly.
                  der.push_back(0);
                  return Block("CERTIFICATE", der);
                },
                {},
                0,
                {},
                "",
                "A PEM certificate block cannot be parsed: "},
        PemCase{"TrustedCertificateThatIsNotOne",
                [] {
                  // 04 01 00 is an OCTET STRING holding one byte, so it does not even begin like a
                  // certificate, which is a SEQUENCE.
                  return Block("TRUSTED CERTIFICATE", Bytes{0x04, 0x01, 0x00});
                },
                {},
                0,
                {},
                "",
                "A PEM certificate block cannot be parsed: "},
        PemCase{"X25519Key",
                [] { return Text("x25519-key.pem"); },
                {},
                0,
                {},
                "A PEM private key block cannot be parsed: unsupported private key type X25519"},
        PemCase{"GarbageKey",
                [] {
                  // An empty SEQUENCE under a key label: well-formed DER, but no key format, so
                  // the message must speak of the encoding and not of a key type.
                  return Block("PRIVATE KEY", Bytes{0x30, 0x00});
                },
                {},
                0,
                {},
                "A PEM private key block cannot be parsed: unsupported private key encoding"},
        PemCase{"Pkcs7WithoutCertificates",
                [] { return Text("crl-only.p7b.pem"); },
                {},
                0,
                {},
                "A PEM PKCS#7 block cannot be parsed: The PKCS#7 file contains no certificates"},
        PemCase{
            "Pkcs7ThatIsNotSignedData",
            [] { return ReadFileText(External("pyca-cryptography-vectors/pkcs7/enveloped.pem")); },
            {},
            0,
            {},
            "A PEM PKCS#7 block cannot be parsed: not PKCS#7 SignedData"},
        PemCase{"BeginInTheMiddleOfALine",
                [] { return "text " + Text("leaf.pem"); },
                {},
                0,
                {},
                "No readable PEM certificate or private key blocks were found"},
        PemCase{"ByteOrderMarkHidesTheFirstBlock",
                [] { return "\xEF\xBB\xBF" + Text("leaf.pem") + Text("root.pem"); },
                {"root.der"}},
        PemCase{"CrLfLineEnds",
                [] {
                  // The same certificate and key as with plain line ends must come out, so the
                  // carriage returns must not reach the labels or the base64.
                  std::string t = Text("leaf.pem") + Text("leaf-key.pem"), out;
                  for (char ch : t) {
                    // Puts a carriage return before each newline, which turns "\n" into "\r\n"
                    // throughout.
                    if (ch == '\n') out += '\r';
                    out += ch;
                  }
                  return out;
                },
                {"leaf.der"},
                1},
        PemCase{"MissingEndSkipsTheBlock",
                [] {
                  std::string t = Text("root.pem");
                  // The root block loses its END line, so the BEGIN of the leaf comes right after
                  // the root's base64. The reader must drop the unfinished block and start again
                  // at that BEGIN, which leaves the leaf as the only certificate.
                  return t.substr(0, t.find("-----END")) + Text("leaf.pem");
                },
                {"leaf.der"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PemReader, LeadingTextBeforeTheBlock) {
  // ASN.1 dump text precedes the key block in these public files.
  std::string dir = "pyca-cryptography-vectors/asymmetric/PKCS8/";
  Result<Parsed> r = Parse(AsBytes(ReadFileText(External(dir + "unenc-rsa-pkcs8.pem"))), "");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  EXPECT_EQ(r->keys.size(), 1u);
  r = Parse(AsBytes(ReadFileText(External(dir + "enc-rsa-pkcs8.pem"))), "");
  // The encrypted key is all this file offers, so the parse fails with the note as its message.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), kPkcs8Note);
}

TEST(PemReader, PublicPkcs7Bundles) {
  std::string dir = "pyca-cryptography-vectors/pkcs7/";
  Result<Parsed> r = Parse(AsBytes(ReadFileText(External(dir + "isrg.pem"))), "");
  ASSERT_TRUE(r.ok()) << r.error().Message();
  // The format names the outer encoding: a PKCS#7 bundle inside PEM is reported as "PEM", while
  // the raw DER bundle below is reported as "PKCS#7".
  EXPECT_EQ(r->format.Text(), "PEM");
  EXPECT_EQ(r->certificates.size(), 1u);
  Result<Parsed> der =
      Parse(olvanta::testing::ReadFileBytes(External(dir + "amazon-roots.der")), "");
  ASSERT_TRUE(der.ok()) << der.error().Message();
  EXPECT_EQ(der->format.Text(), "PKCS#7");
  // The same bundle with indefinite lengths (BER) is not DER.
  Result<Parsed> ber =
      Parse(olvanta::testing::ReadFileBytes(External(dir + "amazon-roots.p7b")), "");
  ASSERT_FALSE(ber.ok());
  // Only the opening of the message is compared, so the text after it can change without breaking
  // this test.
  EXPECT_TRUE(ber.error().Message().starts_with("Unrecognized content.")) << ber.error().Message();
  EXPECT_EQ(der->certificates.size(), 2u);
}

TEST(PemRobustness, DamagedTextEndsInAResult) {
  // Joins blocks of different kinds, namely a key, a certificate, a PKCS#7 bundle, a trusted
  // certificate and an encrypted key, so that the damage can reach the handling of each.
  std::string text = Text("leaf-key.pem") + Text("leaf.pem") + Text("chain.p7b.pem") +
                     Text("root-trusted.pem") + Text("key-legacy-encrypted.pem");
  // Damaged text may parse or fail; both are fine. What must not happen is a success that carries
  // neither a certificate nor a key.
  auto check = [](ByteView data) {
    Result<Parsed> r = Parse(data, "");
    if (r.ok()) {
      EXPECT_TRUE(!r->certificates.empty() || !r->keys.empty());
    }
  };
  olvanta::testing::ForEachMutation(AsBytes(text), 1, 3, true, check);
}

}  // namespace
}  // namespace olvanta::certs
