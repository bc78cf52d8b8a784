// Certificate descriptions: distinguished-name text and display names,
// serials, fingerprints, alternative names, usages, keys, signature names,
// validity and roles.
#include "certs/analysis/describe.h"

#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "certs/x509/identity.h"

namespace olvanta::certs {
namespace {

using testing::Cert;
using testing::Manifest;
using testing::TestNow;

// ---- Distinguished names and display names --------------------------------

struct NameCase {
  // The label picks the certificate, the manifest entry that holds OpenSSL's text, and the suffix
  // of the generated test name.
  const char* label;
  const char* subject;      // expected Subject of the description
  const char* displayName;  // expected SubjectName
  bool sameAsOpenSSL;       // OpenSSL's RFC 2253 form agrees for this name
};

// Empty fixture class: it only ties the NameCase parameter to TEST_P, so the cases share no state.
class NameTest : public ::testing::TestWithParam<NameCase> {};

// Describes one certificate per case and compares both texts made from its subject. The display
// name is the last CN if there is one and it is not empty, then the first organization, then the
// whole subject text. So "OU=Unit" is shown in full, while "O=Example Org,C=US" is shortened to
// "Example Org".
TEST_P(NameTest, SubjectTextAndDisplayName) {
  const NameCase& c = GetParam();
  CertPtr cert = Cert(c.label);
  CertificateInfo d = Describe(*cert, TestNow(), 30);
  EXPECT_EQ(d.subject, c.subject);
  EXPECT_EQ(d.subjectName, c.displayName);
  if (c.sameAsOpenSSL) {
    // The manifest is read only for flagged cases. The flag must stay off where the two forms
    // differ, as with the "(empty subject)" placeholder, which is this code's own wording.
    EXPECT_EQ(d.subject, Manifest().Find(c.label)->Find("opensslSubject")->AsString());
  }
  // The issuer is a constant here and not a field of NameCase, so a certificate added to the table
  // must come from the same CA or this check fails whatever its subject is.
  EXPECT_EQ(d.issuer, "CN=Names CA,O=Olvanta Tests,C=US");
  EXPECT_EQ(d.issuerName, "Names CA");
}

// The expected texts run from the most specific type down to the country, and values of one type
// are joined by a plus sign, as in "OU=B+OU=A". A type without a short name appears as its dotted
// OID with the value's DER in hex: "#020105" is tag 02, length 01, value 05. Backslashes are
// doubled once more for the C++ literal.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(
        NameCase{"name-simple", "CN=Test Server,O=Example Org,C=US", "Test Server", true},
        // Escaping: leading and trailing space, ",", "+", quote, backslash, "<",
        // ">", ";" and a leading "#", but not a "#" inside the value. Both OU
        // values form one group.
        NameCase{"name-escapes",
                 "CN=mid#dle,OU=\\#x+OU=a\\+b\\\"c\\\\d\\<e\\>f\\;g,O=\\ lead\\,trail\\ ,C=US",
                 "mid#dle", false},
        // Every standard type, in the fixed order; SERIALNUMBER after CN;
        // non-ASCII stays as it is.
        NameCase{"name-locality",
                 "SERIALNUMBER=S1,CN=loc,O=Org,POSTALCODE=80331,STREET=Main St 1,"
                 "L=M\xc3\xbcnchen,ST=Bayern,C=DE",
                 "loc", false},
        // The IA5String e-mail attribute comes last, re-encoded as UTF8String
        // ("@" is not a PrintableString character).
        NameCase{"name-email",
                 "CN=mail,O=Mail Org,C=US,1.2.840.113549.1.9.1=#0c0b6140622e6578616d706c65", "mail",
                 false},
        NameCase{"name-two-ou", "CN=x,OU=B+OU=A", "x", false},
        // A multi-valued RDN {CN=m1, O=Multi}: its attributes join their
        // types' groups; the last CN counts.
        NameCase{"name-multi", "CN=m2,OU=U,O=Multi", "m2", false},
        NameCase{"name-org-only", "O=Example Org,C=US", "Example Org", true},
        NameCase{"name-ou-only", "OU=Unit", "OU=Unit", true},
        // The first organization counts even when it is empty.
        NameCase{"name-empty-org", "O=+O=Second", "", false},
        NameCase{"name-empty", "(empty subject)", "(empty name)", false},
        NameCase{"name-cn-order", "CN=last,O=O1", "last", false},
        // The last CN is empty: no CN at all, and nothing else to show.
        NameCase{"name-cn-empty-last", "(empty subject)", "(empty name)", false},
        // Other types, each on its own, re-encoded: PrintableString when every
        // character allows it, UTF8String otherwise; a non-text value (an
        // INTEGER) as its DER.
        NameCase{
            "name-other-types",
            "CN=dc,1.3.6.1.4.1.55555.1=#020105,2.5.4.12=#0c05436166c3a9,2.5.4.12=#1304426f7373,"
            "0.9.2342.19200300.100.1.25=#1303636f6d,"
            "0.9.2342.19200300.100.1.25=#13076578616d706c65",
            "dc", false},
        // BMPString and T61String (Latin-1) values as UTF-8.
        NameCase{"name-bmp-t61", "CN=caf\xc3\xa9,O=B\xc3\xb6rse", "caf\xc3\xa9", false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
      // hyphens of the label are replaced: "name-two-ou" runs as "name_two_ou". Two labels that
      // differ only in "-" against "_" would collide.
      std::string n = info.param.label;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(DisplayName, IssuerSideUsesTheIssuerName) {
  CertPtr leaf = Cert("leaf");
  // The second argument picks the side: true gives the subject's display name, false the issuer's.
  // Both calls use the same certificate, so swapped sides would show up at once.
  EXPECT_EQ(DisplayName(*leaf, true), "shop.example");
  EXPECT_EQ(DisplayName(*leaf, false), "Olvanta Test Intermediate");
  // An empty issuer text stays empty (no "(empty subject)" on that side).
  CertPtr empty = Cert("name-empty");
  // Describe gives "(empty subject)" for this same certificate, so the placeholder does not come
  // from DistinguishedNameText. Moving it in there would also put it into empty issuer texts.
  EXPECT_EQ(DistinguishedNameText(empty->Subject()), "");
}

// ---- Serial numbers and fingerprints ---------------------------------------

TEST(SerialNumber, MagnitudeWithoutLeadingZeros) {
  struct {
    const char* label;
    const char* want;
  } cases[] = {
      {"serial-leading-zero", "A1:B2"},
      {"serial-zero", ""},
      {"serial-negative", "FF"},  // -255: the magnitude of the absolute value
      {"serial-20", "70:71:72:73:74:75:76:77:78:79:7A:7B:7C:7D:7E:7F:80:81:82:83"},
  };
  // Each serial is checked twice: against the text written in the table, and against the value
  // OpenSSL reported for the same certificate, once both are brought to the same form.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string got = Describe(*Cert(c.label), TestNow(), 30).serialNumber;
    EXPECT_EQ(got, c.want);
    // OpenSSL prints the same magnitude as plain hex digits (with a sign,
    // and "00" for zero).
    std::string ossl = Manifest().Find(c.label)->Find("opensslSerial")->AsString();
    // The text under test carries no sign, so OpenSSL's has to go before the comparison. A
    // consequence is that a negative serial and its positive counterpart have the same text.
    if (!ossl.empty() && ossl[0] == '-') ossl.erase(0, 1);
    // Zero has no bytes left once leading zeros are dropped, so its text is empty here, where
    // OpenSSL still prints one byte.
    if (ossl == "00") ossl.clear();
    std::string plain = got;
    // The separators are the only other difference: "A1:B2" becomes "A1B2". Letter case is not
    // adjusted, so this also requires upper-case hex digits.
    std::erase(plain, ':');
    EXPECT_EQ(plain, ossl);
  }
  // SerialNumberText takes the big-endian two's complement bytes of the INTEGER. The top bit of
  // 0x80 is set, so the value is 128 - 256 = -128, and its magnitude 128 is again the single byte
  // 80.
  const std::uint8_t raw[] = {0x80};  // -128
  EXPECT_EQ(SerialNumberText(raw), "80");
  // Inverting ff 00 00 gives 00 ff ff, and adding one gives 01 00 00. The carry runs through all
  // three bytes, and only leading zeros are dropped, so the two trailing zero bytes stay in the
  // text.
  const std::uint8_t raw2[] = {0xff, 0x00, 0x00};  // -65536
  EXPECT_EQ(SerialNumberText(raw2), "01:00:00");
}

// Walks the whole manifest instead of a table, so an entry added there is covered without touching
// this test. Each entry needs the fingerprint members, because the results of Find are
// dereferenced unchecked.
TEST(Fingerprints, AgreeWithOpenSSLForEveryFixture) {
  for (const auto& [label, facts] : Manifest().AsObject()) {
    SCOPED_TRACE(label);
    // A refused certificate is marked by a JSON null and not by a missing member. With the member
    // left out, Find would return a null pointer and this line would crash instead of skipping.
    if (facts.Find("opensslSHA1")->IsNull()) continue;  // OpenSSL refuses non-text name values
    CertificateInfo d = Describe(*Cert(label), TestNow(), 30);
    EXPECT_EQ(d.sha1, facts.Find("opensslSHA1")->AsString());
    EXPECT_EQ(d.sha256, facts.Find("opensslSHA256")->AsString());
    // The id is the SHA-256 fingerprint in another spelling, without colons and in lower case. It
    // is rebuilt from d.sha256 here, so the two fields cannot drift apart.
    std::string id = d.sha256;
    std::erase(id, ':');
    // The cast to unsigned char is the usual guard for std::tolower, whose behaviour is undefined
    // for negative values other than EOF, and plain char may be signed.
    for (char& ch : id)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(d.id, id);
  }
}

// ---- Alternative names -----------------------------------------------------

TEST(Describe, LeafRecord) {
  // Checks nearly the whole record of one ordinary certificate, so that a field filled from the
  // wrong source is noticed. The tables in the other tests cover the edge cases of the single
  // fields.
  CertificateInfo d = Describe(*Cert("leaf"), TestNow(), 30);
  EXPECT_EQ(d.subject, "CN=shop.example,O=Olvanta Tests,C=US");
  EXPECT_EQ(d.issuer, "CN=Olvanta Test Intermediate,O=Olvanta Tests,C=US");
  EXPECT_EQ(d.notBefore, testing::At(2025, 1, 1));
  EXPECT_EQ(d.notAfter, testing::At(2033, 1, 1));
  // Six years to 2032-06-01 are 6 * 365 + 2 = 2192 days, with the leap days of 2028 and 2032. The
  // 214 days from June to the end of December bring the sum to 2406.
  EXPECT_EQ(d.daysRemaining, 2406);  // 2026-06-01 to 2033-01-01
  EXPECT_EQ(d.validity.Text(), "valid");
  EXPECT_EQ(d.dnsNames, (std::vector<std::string>{"shop.example", "www.shop.example"}));
  // The two address families alternate in the expected list, so the addresses must not be sorted
  // or grouped by family.
  EXPECT_EQ(d.ipAddresses, (std::vector<std::string>{"192.0.2.1", "2001:db8::1:0:0:1", "192.0.2.7",
                                                     "2001:db8::"}));
  EXPECT_EQ(d.emailAddresses, (std::vector<std::string>{"ops@shop.example"}));
  // Only the list and its order are of interest here; the host keeps its capitals. URIText has its
  // own table below for the spelling rules.
  EXPECT_EQ(d.uris,
            (std::vector<std::string>{"https://Shop.Example/a%2Fb?q=1#frag", "urn:uuid:1234"}));
  EXPECT_EQ(d.signatureAlgorithm, "SHA256-RSA");
  EXPECT_EQ(d.publicKeyAlgorithm, "RSA");
  EXPECT_EQ(d.keySize, 2048);
  EXPECT_EQ(d.keyDescription, "RSA 2048-bit");
  EXPECT_FALSE(d.isCA);
  EXPECT_FALSE(d.selfSigned);
  EXPECT_EQ(d.role, "End entity");
  EXPECT_EQ(d.keyUsage, (std::vector<std::string>{"Digital signature", "Key encipherment"}));
  EXPECT_EQ(d.extKeyUsage,
            (std::vector<std::string>{"Server authentication", "Client authentication"}));
  // Twenty bytes, each as two hex digits and a colon, less the colon after the last one: 20 * 3 -
  // 1 = 59 characters.
  EXPECT_EQ(d.subjectKeyId.size(), 20u * 3 - 1);
  // The issuer's subject key identifier and the leaf's authority key identifier must come out in
  // the same text form, since a plain string comparison is what links them here.
  EXPECT_EQ(d.authorityKeyId, Describe(*Cert("intermediate"), TestNow(), 30).subjectKeyId);
  EXPECT_TRUE(d.sources.empty());
  // A certificate without such extensions has empty lists and texts.
  CertificateInfo bare = Describe(*Cert("self-leaf"), TestNow(), 30);
  EXPECT_TRUE(bare.dnsNames.empty() && bare.ipAddresses.empty() && bare.emailAddresses.empty() &&
              bare.uris.empty() && bare.keyUsage.empty() && bare.extKeyUsage.empty());
  EXPECT_EQ(bare.subjectKeyId, "");
  EXPECT_EQ(bare.authorityKeyId, "");
}

// The length of the input picks the form: 4 bytes give dotted decimal, 16 bytes give IPv6 groups
// or, with the ::ffff: prefix, the IPv4 form. Another length is shown as "?" and the raw hex, so
// five bytes become "?0102030405" and no address gets lost. An empty input has a text of its own,
// "<nil>".
TEST(IPText, Forms) {
  struct {
    // A vector and not a fixed array, because wrong lengths and the empty address are cases too.
    std::vector<std::uint8_t> ip;
    const char* want;
  } cases[] = {
      {{192, 0, 2, 1}, "192.0.2.1"},
      {{10, 0, 0, 255}, "10.0.0.255"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "192.0.2.1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1"},
      // The longest run wins; of equal runs the first.
      {{0x20, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:0:0:1::1"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, "2001:db8::1:1:0:0"},
      // A single zero group is not compressed.
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd}, "fe80::abcd"},
      // IPv4-compatible (not mapped) addresses stay hexadecimal.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 192, 0, 2, 1}, "::c000:201"},
      {{1, 2, 3, 4, 5}, "?0102030405"},
      {{}, "<nil>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IPText(c.ip), c.want);
}

// Letters after the scheme are left alone, even in the host. A percent sign survives only in front
// of two hex digits: in "%zz%4" neither one qualifies, so both become "%25" and the result is
// "%25zz%254". The scheme is lower-cased even when the rest needs escaping.
TEST(URIText, SchemeLowerCasedRestAsItStands) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"HTTPS://Shop.Example/a%2Fb?q=1#frag", "https://Shop.Example/a%2Fb?q=1#frag"},
      {"Mailto:Ops@Example.COM", "mailto:Ops@Example.COM"},
      {"urn:uuid:1234", "urn:uuid:1234"},
      {"spiffe://trust.example/ns/A+B.c-d", "spiffe://trust.example/ns/A+B.c-d"},
      {"//host/path", "//host/path"},          // no scheme
      {"1http://x", "1http://x"},              // not a scheme: must start with a letter
      {"http://h/%7e%7E", "http://h/%7e%7E"},  // escapes keep their case
      // Not RFC 3986 text: the offending bytes are percent-encoded.
      {"http://h/a b", "http://h/a%20b"},
      {"http://h/%zz%4", "http://h/%25zz%254"},
      {"http://h/\xc3\xa9", "http://h/%C3%A9"},
      {"HTTP://h/{x}|\"", "http://h/%7Bx%7D%7C%22"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(URIText(c.in), c.want) << c.in;
}

// ---- Usages ---------------------------------------------------------------

TEST(Usages, KeyUsageAndExtendedKeyUsageOrder) {
  // This certificate sets all nine key usage bits, so the list shows both the wording and the
  // order of the names, which follows the bit numbers and not the alphabet.
  CertificateInfo d = Describe(*Cert("usage"), TestNow(), 30);
  EXPECT_EQ(d.keyUsage,
            (std::vector<std::string>{"Digital signature", "Content commitment", "Key encipherment",
                                      "Data encipherment", "Key agreement", "Certificate signing",
                                      "CRL signing", "Encipher only", "Decipher only"}));
  // Encoded: ipsecUser, serverAuth, 1.2.3.4, timeStamping, Microsoft SGC.
  // Recognised purposes first, in encoded order; then the unknown OID.
  EXPECT_EQ(d.extKeyUsage, (std::vector<std::string>{"Other (7)", "Server authentication",
                                                     "Time stamping", "Other (10)", "1.2.3.4"}));
  // With a single bit set, the list must hold just that name. The certificate yields no extended
  // usages, and that gives an empty list instead of a placeholder.
  CertificateInfo one = Describe(*Cert("usage-ku-one"), TestNow(), 30);
  EXPECT_EQ(one.keyUsage, (std::vector<std::string>{"Certificate signing"}));
  EXPECT_TRUE(one.extKeyUsage.empty());
  // An absent extension (nullopt) and one without any bits (0) are different inputs but give the
  // same empty list.
  EXPECT_TRUE(KeyUsageNames(std::nullopt).empty());
  EXPECT_TRUE(KeyUsageNames(0).empty());
  // The position in this array is the number passed to ExtKeyUsageName, so entries must not be
  // reordered. Purposes without a wording of their own show that number, as in "Other (5)" at
  // index 5.
  const char* names[] = {"Any purpose",
                         "Server authentication",
                         "Client authentication",
                         "Code signing",
                         "Email protection",
                         "Other (5)",
                         "Other (6)",
                         "Other (7)",
                         "Time stamping",
                         "OCSP signing",
                         "Other (10)",
                         "Other (11)",
                         "Other (12)",
                         "Other (13)"};
  // The bound has to match the length of the names array above: a larger one would read past its
  // end, a smaller one would leave the last names unchecked.
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(ExtKeyUsageName(i), names[i]);
}

// ---- Keys, signature algorithms and roles --------------------------------

TEST(Describe, KeysAlgorithmsAndRoles) {
  // One row per certificate, with the facts that depend on its key and on its signature. The two
  // are independent: ec-leaf has a P-256 key but a SHA-384 signature, and dsa-leaf has an RSA key
  // under a DSA signature.
  struct {
    const char* label;
    const char* keyAlg;
    // The size is the exact bit length and not rounded to bytes, which is why rsa2047 expects
    // 2047. For an unknown kind of key it is 0.
    int64_t bits;
    const char* keyDesc;
    const char* sigAlg;
    // Needs a signature that verifies with the certificate's own key, beyond equal names. It feeds
    // the role: md5-self fails the check and so ends up as "Intermediate CA" instead of "Root CA".
    bool selfSigned;
    const char* role;
  } cases[] = {
      {"root", "RSA", 2048, "RSA 2048-bit", "SHA256-RSA", true, "Root CA"},
      {"intermediate", "RSA", 2048, "RSA 2048-bit", "SHA256-RSA", false, "Intermediate CA"},
      {"rsa1024", "RSA", 1024, "RSA 1024-bit", "SHA256-RSA", false, "End entity"},
      {"rsa2047", "RSA", 2047, "RSA 2047-bit", "SHA256-RSA", false, "End entity"},
      {"sig-md5", "RSA", 2048, "RSA 2048-bit", "MD5-RSA", false, "End entity"},
      {"sig-sha1", "RSA", 2048, "RSA 2048-bit", "SHA1-RSA", false, "End entity"},
      {"sig-pss256", "RSA", 2048, "RSA 2048-bit", "SHA256-RSAPSS", false, "End entity"},
      {"sig-md2", "RSA", 2048, "RSA 2048-bit", "0", false, "End entity"},
      {"sha1-root", "RSA", 2048, "RSA 2048-bit", "SHA1-RSA", true, "Root CA"},
      // Issuer equals subject, but MD5 never verifies: not self-signed.
      {"md5-self", "RSA", 2048, "RSA 2048-bit", "MD5-RSA", false, "Intermediate CA"},
      // A DSA key is of an unknown kind, and DSA signatures never verify.
      {"dsa-ca", "Unknown", 0, "Unknown key type", "DSA-SHA256", false, "Intermediate CA"},
      {"dsa-leaf", "RSA", 2048, "RSA 2048-bit", "DSA-SHA256", false, "End entity"},
      {"ec-root", "ECDSA", 384, "ECDSA P-384 (384-bit)", "ECDSA-SHA384", true, "Root CA"},
      {"ec-leaf", "ECDSA", 256, "ECDSA P-256 (256-bit)", "ECDSA-SHA384", false, "End entity"},
      {"ed-self", "Ed25519", 256, "Ed25519 (256-bit)", "Ed25519", true, "Self-signed"},
      {"self-leaf", "RSA", 2048, "RSA 2048-bit", "SHA256-RSA", true, "Self-signed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CertificateInfo d = Describe(*Cert(c.label), TestNow(), 30);
    EXPECT_EQ(d.publicKeyAlgorithm, c.keyAlg);
    EXPECT_EQ(d.keySize, c.bits);
    EXPECT_EQ(d.keyDescription, c.keyDesc);
    EXPECT_EQ(d.signatureAlgorithm, c.sigAlg);
    EXPECT_EQ(d.selfSigned, c.selfSigned);
    EXPECT_EQ(d.role, c.role);
  }
  // A default-constructed key holds no known kind, and must give the fallback text just as the DSA
  // key does.
  EXPECT_EQ(KeyDescription(PublicKey{}).description, "Unknown key type");
  // The arguments are selfSigned, then isCA. The two middle calls differ only in their order, so
  // they would catch a swap: (true, false) is "Self-signed", (false, true) is "Intermediate CA".
  EXPECT_EQ(Role(true, true), "Root CA");
  EXPECT_EQ(Role(true, false), "Self-signed");
  EXPECT_EQ(Role(false, true), "Intermediate CA");
  EXPECT_EQ(Role(false, false), "End entity");
}

TEST(KeyDescription, PrivateKeyAndCertificateAgree) {
  // The key of a key file describes and identifies like the certificate's.
  CertPtr leaf = Cert("leaf");
  // The private key that belongs to the certificate of the same label, loaded on its own. KeyID
  // must depend on the public key alone for the two sides to match.
  KeyPtr key = testing::Key("leaf");
  EXPECT_EQ(KeyDescription(key->Public()).description, "RSA 2048-bit");
  EXPECT_EQ(KeyID(key->Public()), KeyID(leaf->PublicKeyValue()));
  EXPECT_EQ(KeyDescription(testing::Key("ed")->Public()).description, "Ed25519 (256-bit)");
  EXPECT_EQ(KeyDescription(testing::Key("p256-unrelated")->Public()).description,
            "ECDSA P-256 (256-bit)");
}

TEST(BitLength, HighestSetBit) {
  // The leading zero byte adds nothing: {0, 1} has length 1 like {1} would. An all-zero value and
  // an empty one both have length 0.
  const std::uint8_t zero[] = {0, 0};
  const std::uint8_t one[] = {0, 1};
  const std::uint8_t b[] = {0x7f, 0xff};
  EXPECT_EQ(BitLength(zero), 0);
  EXPECT_EQ(BitLength(one), 1);
  // The top bit of 0x7f is clear, so the first byte counts 7 bits and the second 8, which makes 15
  // and not 16.
  EXPECT_EQ(BitLength(b), 15);
  EXPECT_EQ(BitLength({}), 0);
}

// ---- Validity -----------------------------------------------------------

TEST(Validity, DaysAndStates) {
  using testing::At;
  // Noon and not midnight, so that ends given as calendar dates leave half a day over, which the
  // day count has to drop.
  const Instant now = At(2026, 6, 1, 12, 0, 0);
  const Instant past = At(2020, 1, 1);
  struct {
    const char* what;
    // The rows use offsets from now where the boundary matters to the second, and calendar dates
    // for the far past and future.
    Instant notBefore, notAfter;
    int64_t threshold;
    // Whole days, cut toward zero: 36 hours past the end is -1 and not -2, and 12 hours past is 0.
    // The count alone therefore cannot tell an expired certificate from one that ends today. Far
    // dates stop at 106751 days in either direction, as the rows for year 9999 and year 0 show.
    int64_t days;
    const char* validity;
  } cases[] = {
      {"exactly the threshold left", past, now.AddSeconds(30 * 86400), 30, 30, "expiring-soon"},
      {"threshold and a second", past, now.AddSeconds(30 * 86400 + 1), 30, 30, "valid"},
      {"30 days 23 hours", past, now.AddSeconds(30 * 86400 + 23 * 3600), 30, 30, "valid"},
      {"10 days", past, now.AddSeconds(10 * 86400), 30, 10, "expiring-soon"},
      {"31 days", past, now.AddSeconds(31 * 86400), 30, 31, "valid"},
      {"threshold 1", past, now.AddSeconds(86400 + 1), 1, 1, "valid"},
      {"notAfter equals now", past, now, 30, 0, "expiring-soon"},
      {"expired 12 hours ago", past, now.AddSeconds(-12 * 3600), 30, 0, "expired"},
      {"expired 36 hours ago", past, now.AddSeconds(-36 * 3600), 30, -1, "expired"},
      {"expired 400 days ago", past, now.AddSeconds(-400 * 86400), 30, -400, "expired"},
      {"not yet valid", now.AddSeconds(1), At(2030, 1, 1), 30, 1309, "not-yet-valid"},
      {"year 9999", past, At(9999, 12, 31, 23, 59, 59), 30, 106751, "valid"},
      {"year 0", At(0, 1, 1), At(0, 1, 2), 30, -106751, "expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DaysRemaining(c.notAfter, now), c.days);
    // The state is decided on the exact time and not on the day count: exactly 30 days left is
    // "expiring-soon", one second more is "valid", and both count 30 days. The end itself still
    // belongs to the validity, so notAfter equal to now is not yet expired.
    EXPECT_EQ(ValidityAt(c.notBefore, c.notAfter, now, c.threshold).Text(), c.validity);
  }
  // Nanoseconds count: a hair before the threshold is expiring soon.
  const Instant exact = At(2026, 6, 1, 0, 0, 0, 1);
  // The instant is one nanosecond past midnight, and the end carries the same nanosecond. Exactly
  // 30 days are left, and the limit is inclusive.
  EXPECT_EQ(ValidityAt(past, exact.AddSeconds(30 * 86400), exact, 30).Text(), "expiring-soon");
  // One nanosecond more than 30 days. Comparing in whole seconds would take this for the case
  // above and answer "expiring-soon".
  EXPECT_EQ(ValidityAt(past, At(2026, 7, 1, 0, 0, 0, 2), exact, 30).Text(), "valid");
  // now strictly after notAfter by one nanosecond is expired.
  EXPECT_EQ(ValidityAt(past, At(2026, 6, 1), exact, 30).Text(), "expired");
}

// The same rules through Describe, with dates read from real certificates. It shows that the
// threshold argument and the instant reach ValidityAt, which the test above calls directly.
TEST(Validity, FixtureCertificates) {
  struct {
    const char* label;
    // For expired-3h the count is 0 although the certificate has expired, and for future it is
    // large although it is not valid yet. Code that shows the days needs the state next to it.
    int64_t days;
    const char* validity;
  } cases[] = {
      {"expired-400", -400, "expired"},  {"expired-3h", 0, "expired"},
      {"soon-10", 10, "expiring-soon"},  {"soon-31", 31, "valid"},
      {"future", 3136, "not-yet-valid"}, {"year-9999", 106751, "valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CertificateInfo d = Describe(*Cert(c.label), TestNow(), 30);
    EXPECT_EQ(d.daysRemaining, c.days);
    EXPECT_EQ(d.validity.Text(), c.validity);
  }
}

TEST(Dates, Texts) {
  // Seconds are cut off and not rounded: 09:05:59 stays 09:05. Month, day and hour are padded to
  // two digits.
  EXPECT_EQ(DateMinuteText(testing::At(2025, 3, 7, 9, 5, 59)), "2025-03-07 09:05");
  // One second before midnight must still give the same day.
  EXPECT_EQ(DateText(testing::At(2025, 3, 7, 23, 59, 59)), "2025-03-07");
}

}  // namespace
}  // namespace olvanta::certs

namespace olvanta::certs {
namespace {

// Every certificate of the shared fixtures, described at their test instant,
// against the expectations their generator computed with its own reference.
TEST(SharedFixtures, DescriptionsMatchTheManifest) {
  const auto& shared = testing::Shared();
  const json::Value& all = *shared.manifest.Find("certificates");
  // Stops early when the manifest has lost its entries; the loop below would otherwise pass
  // without comparing anything.
  ASSERT_GT(all.AsObject().size(), 100u);
  // Instant and threshold both come from the manifest, because the expected day counts and states
  // were computed for them. TestNow() or a fixed 30 could disagree with the generator.
  const Instant now = *Instant::ParseRfc3339(shared.manifest.Find("testNow")->AsString());
  const int64_t days = shared.manifest.Find("expiringSoonDays")->AsInt();
  // Turns a JSON array into the type of the list fields, so that the comparison covers the order
  // of the entries as well as their values.
  auto strings = [](const json::Value& v) {
    std::vector<std::string> out;
    for (const auto& e : v.AsArray())
      out.push_back(e.AsString());
    return out;
  };
  int checked = 0;
  for (const auto& [id, facts] : all.AsObject()) {
    // Entries without expectations are left out and not counted, so the check on the total after
    // the loop is what notices if too many lack them.
    const json::Value* e = facts.Find("expect");
    if (!e) continue;
    auto it = shared.certs.find(id);
    if (it == shared.certs.end()) continue;  // only in files that are expected to fail
    // The map key is a hash, which says little in a failure message, so the trace names the first
    // file that holds the certificate.
    SCOPED_TRACE(facts.Find("files")->AsArray()[0].AsString());
    ++checked;
    CertificateInfo d = Describe(*it->second, now, days);
    // The manifest is keyed by the certificate id, so this also proves that the description
    // belongs to the entry it is compared with.
    EXPECT_EQ(d.id, id);
    EXPECT_EQ(d.subject, e->Find("subject")->AsString());
    EXPECT_EQ(d.issuer, e->Find("issuer")->AsString());
    EXPECT_EQ(d.subjectName, e->Find("subjectName")->AsString());
    EXPECT_EQ(d.issuerName, e->Find("issuerName")->AsString());
    EXPECT_EQ(d.serialNumber, e->Find("serialNumber")->AsString());
    // Times are compared as text, so the RFC 3339 form has to match the generator's to the
    // character.
    EXPECT_EQ(d.notBefore.Rfc3339(), e->Find("notBefore")->AsString());
    EXPECT_EQ(d.notAfter.Rfc3339(), e->Find("notAfter")->AsString());
    EXPECT_EQ(d.daysRemaining, e->Find("daysRemaining")->AsInt());
    EXPECT_EQ(d.validity.Text(), e->Find("validity")->AsString());
    EXPECT_EQ(d.signatureAlgorithm, e->Find("signatureAlgorithm")->AsString());
    EXPECT_EQ(d.publicKeyAlgorithm, e->Find("publicKeyAlgorithm")->AsString());
    EXPECT_EQ(d.keySize, e->Find("keySize")->AsInt());
    EXPECT_EQ(d.keyDescription, e->Find("keyDescription")->AsString());
    EXPECT_EQ(d.selfSigned, e->Find("selfSigned")->AsBool());
    EXPECT_EQ(d.role, e->Find("role")->AsString());
    EXPECT_EQ(d.isCA, e->Find("isCA")->AsBool());
    EXPECT_EQ(d.keyUsage, strings(*e->Find("keyUsage")));
    EXPECT_EQ(d.extKeyUsage, strings(*e->Find("extKeyUsage")));
    EXPECT_EQ(d.dnsNames, strings(*e->Find("dnsNames")));
    EXPECT_EQ(d.ipAddresses, strings(*e->Find("ipAddresses")));
    EXPECT_EQ(d.emailAddresses, strings(*e->Find("emailAddresses")));
    EXPECT_EQ(d.uris, strings(*e->Find("uris")));
    EXPECT_EQ(d.subjectKeyId, e->Find("subjectKeyId")->AsString());
    EXPECT_EQ(d.authorityKeyId, e->Find("authorityKeyId")->AsString());
    EXPECT_EQ(d.sha1, e->Find("sha1")->AsString());
    EXPECT_EQ(d.sha256, e->Find("sha256")->AsString());
    // The key id is not a field of the description, so it is computed from the certificate's
    // public key directly.
    EXPECT_EQ(KeyID(it->second->PublicKeyValue()), e->Find("keyId")->AsString());
  }
  // Counts certificates really compared. The size check at the start cannot see entries that the
  // loop skipped.
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace olvanta::certs
