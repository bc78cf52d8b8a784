// The X.509 reader against OpenSSL's view of a corpus, crafted structures for
// each strictness rule, and truncated or bit-flipped real certificates.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "certs/codec/pem.h"
#include "certs/crypto/digest.h"
#include "certs/der/der.h"
#include "certs/json/json.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "certs/x509/internal.h"
#include "test_certs.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using ::olvanta::testing::CertificateDers;
using ::olvanta::testing::External;
using ::olvanta::testing::Hex;
using ::olvanta::testing::LoadCertificate;
using ::olvanta::testing::ReadFileBytes;
using ::olvanta::testing::TestData;

// ---- OpenSSL's view of the corpus ----------------------------------------

// How OpenSSL prints these values (openssl x509 -serial, -dateopt iso_8601,
// -ext subjectAltName).
std::string OpenSslSerial(ByteView serial) {
  Bytes mag;
  // The sign has to be read from the encoded bytes before they are inverted. Afterwards mag holds
  // a plain magnitude, and the minus sign is added back as text at the end.
  bool negative = der::IntegerIsNegative(serial);
  if (negative) {
    // Two's complement negation.
    mag = ToBytes(serial);
    for (auto& b : mag)
      b = static_cast<std::uint8_t>(~b);
    // Adds one from the last byte upwards and stops at the first byte that doesn't wrap to zero.
    // For the content ff 00 (-256), inversion gives 00 ff; the last byte wraps to 00 and the carry
    // makes the first one 01, so the magnitude is 01 00.
    for (auto it = mag.rbegin(); it != mag.rend(); ++it)
      if (++*it != 0) break;
  } else {
    mag = ToBytes(serial);
  }
  ByteView m = der::IntegerMagnitude(mag);
  // An empty magnitude has to become "00" here, or a zero serial would be compared as an empty
  // string.
  std::string hex = m.empty() ? "00" : HexColon(m);
  hex.erase(std::remove(hex.begin(), hex.end(), ':'), hex.end());
  return (negative ? "-" : "") + hex;
}

// The seconds and the trailing Z are part of the compared text, so 1 January 1950 at midnight must
// come out as "1950-01-01 00:00:00Z". The year is cast to long long to match %lld whatever integer
// type CivilTime uses.
std::string IsoTime(Instant t) {
  CivilTime c = t.ToCivil();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02dZ", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

// Expects 4 or 16 bytes. Any length other than 4 is read as 16, so a shorter view would be read
// past its end. The corpus test passes addresses from parsed certificates, and the reader refuses
// a five-byte address (see SanIpOfFiveBytesRefused).
std::string OpenSslIp(ByteView ip) {
  char buf[64];
  std::string out;
  if (ip.size() == 4) {
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return buf;
  }
  // Joins two bytes into each group and prints it in upper-case hex without leading zeros; runs of
  // zero groups are not shortened to "::". The bytes 20 01 0d b8 00 00 00 00 00 01 00 00 00 00 00
  // 01 become 2001:DB8:0:0:1:0:0:1.
  for (std::size_t i = 0; i < 16; i += 2) {
    std::snprintf(buf, sizeof buf, "%s%X", i ? ":" : "", ip[i] << 8 | ip[i + 1]);
    out += buf;
  }
  return out;
}

// The four kinds of names the reader keeps, in OpenSSL's words. OpenSSL
// prints them in encoded order; the reader keeps one list per kind, so both
// sides are compared per kind.
std::map<std::string, std::vector<std::string>> OurSans(const Certificate& c) {
  // An entry comes into being with its first name, so a kind without names has no key at all.
  // TheirSans behaves the same way, which the comparison of whole maps depends on.
  std::map<std::string, std::vector<std::string>> m;
  for (auto& s : c.DnsNames())
    m["DNS"].push_back(s);
  for (auto& s : c.EmailAddresses())
    m["email"].push_back(s);
  for (auto& s : c.Uris())
    m["URI"].push_back(s);
  for (auto& ip : c.IpAddresses())
    m["IP Address"].push_back(OpenSslIp(ip));
  return m;
}

// Cuts the printed list at ", " and each item at its first colon, then keeps the four kinds that
// OurSans produces. Other kinds are dropped, because the reader has no list to compare them with.
std::map<std::string, std::vector<std::string>> TheirSans(const std::string& text) {
  std::map<std::string, std::vector<std::string>> m;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(", ", pos);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(pos, end - pos);
    // For the last item end is text.size(), so pos lands beyond the text and the loop condition
    // ends the walk.
    pos = end + 2;
    // The first colon separates kind from value; later ones belong to the value. "IP
    // Address:2001:DB8:0:0:1:0:0:1" must keep its whole address, and a URI must keep the colon
    // after its scheme.
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    std::string kind = item.substr(0, colon);
    if (kind == "DNS" || kind == "email" || kind == "URI" || kind == "IP Address")
      m[kind].push_back(item.substr(colon + 1));
  }
  return m;
}

// Splits while keeping empty fields, since the position of a column gives its meaning.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, sep))
    out.push_back(item);
  // std::getline yields nothing after a final separator, so the empty last field is added by hand:
  // "a" followed by a tab gives {"a", ""}. Without this a table row whose last column is empty
  // would have seven fields and fail the count of eight.
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// Files that OpenSSL reads but this reader refuses, each for a reason of its
// own strictness.
const std::map<std::string, std::string> kRefusedByUs = {
    // The outer identifier is md5 (1.2.840.113549.2.5), the inner
    // md5WithRSAEncryption.
    {"pyca-cryptography-vectors/x509/v1_cert.pem",
     "x509: signature algorithm differs from the signed one"},
    {"pyca-cryptography-vectors/x509/custom/invalid_version.pem",
     "x509: invalid certificate version"},
    {"pyca-cryptography-vectors/x509/custom/invalid_utf8_common_name.pem",
     "x509: invalid string in distinguished name"},
    {"pyca-cryptography-vectors/x509/badasn1time.pem", "x509: invalid validity time"},
    {"pyca-cryptography-vectors/x509/custom/two_basic_constraints.pem",
     "x509: certificate contains duplicate extensions"},
};

// Each row of the table names a certificate and gives the expected values. The row's file is
// parsed and then either compared field by field or, if listed in kRefusedByUs, checked for its
// exact error message.
TEST(X509Corpus, AgreesWithOpenSsl) {
  std::string tsv = ::olvanta::testing::ReadFileText(TestData("x509/openssl_view.tsv"));
  int compared = 0;
  for (const std::string& line : Split(tsv, '\n')) {
    // A newline at the end of the table makes Split return an empty last line, which is not a row.
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, '\t');
    // The columns used below are 0 path, 1 SHA-256, 2 SHA-1, 3 serial, 4 start and 5 end of
    // validity, and 6 alternative names. The check has to come before the indexing.
    ASSERT_EQ(f.size(), 8u) << line;
    std::string rel = f[0];
    std::string path;
    // The prefix "ext:" selects the external corpus instead of the test data directory. It is cut
    // off rel as well as the path, because the keys of kRefusedByUs are written without it.
    if (rel.rfind("ext:", 0) == 0) {
      rel = rel.substr(4);
      path = External(rel);
    } else {
      path = TestData("x509/" + rel);
    }
    SCOPED_TRACE(rel);
    std::vector<Bytes> ders = CertificateDers(path);
    // A table row describes one certificate, so a file holding several could not be matched to it.
    // This also guards the access to ders[0].
    ASSERT_EQ(ders.size(), 1u);
    auto parsed = ParseCertificate(ders[0]);
    // The lookup comes before the general success check, since these files must fail. They skip
    // the field comparison and do not count towards compared.
    if (auto it = kRefusedByUs.find(rel); it != kRefusedByUs.end()) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().Message(), it->second);
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
    const Certificate& c = **parsed;
    EXPECT_EQ(Fingerprint(crypto::Sha256(c.Der())), f[1]);
    EXPECT_EQ(Fingerprint(crypto::Sha1(c.Der())), f[2]);
    // The expected identifier is derived from the SHA-256 column by dropping colons and lowering
    // case: "AB:CD" becomes "abcd". This ties CertificateID to the digest of the whole
    // certificate. The cast to unsigned char is needed because std::tolower is undefined for
    // negative values other than EOF.
    EXPECT_EQ(CertificateID(c), [&] {
      std::string s = f[1];
      s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
      for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return s;
    }());
    EXPECT_EQ(OpenSslSerial(c.Serial()), f[3]);
    EXPECT_EQ(IsoTime(c.NotBefore()), f[4]);
    EXPECT_EQ(IsoTime(c.NotAfter()), f[5]);
    EXPECT_EQ(OurSans(c), TheirSans(f[6]));
    ++compared;
  }
  // Without a lower bound the test would pass on an empty table, having compared nothing.
  EXPECT_GT(compared, 500);
}

// Certificates that OpenSSL cannot read, and what this reader makes of them.
TEST(X509Corpus, FilesOpenSslRefuses) {
  // A name attribute with a long-form (multi-byte) tag.
  auto longForm = ParseCertificate(CertificateDers(
      External("pyca-cryptography-vectors/x509/custom/long-form-name-attribute.pem"))[0]);
  ASSERT_FALSE(longForm.ok());
  EXPECT_EQ(longForm.error().Message(), "x509: malformed distinguished name");

  // A common name with the tag [APPLICATION 9]: kept, without text.
  CertPtr odd = LoadCertificate(External(
      "pyca-cryptography-vectors/_newer-upstream/x509/custom/name_attribute_unsupported_tag.pem"));
  // A fatal check, because the next lines dereference the pointer.
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->Subject().rdns.size(), 1u);
  // 0x69 is the full identifier octet: 0x40 for the application class, 0x20 for constructed and 9
  // for the tag number. The reader stores the octet as encoded, not the bare number.
  EXPECT_EQ(odd->Subject().rdns[0][0].valueTag, 0x69);
  EXPECT_FALSE(odd->Subject().rdns[0][0].text.has_value());

  // A TBSCertificate alone is no certificate.
  auto tbs = ParseCertificate(
      ReadFileBytes(External("pyca-cryptography-vectors/x509/cryptography-scts-tbs-precert.der")));
  ASSERT_FALSE(tbs.ok());
  EXPECT_EQ(tbs.error().Message(), "x509: malformed certificate");
}

// Every certificate of the x509-limbo cases parses, except in the cases that
// break the encoding rules of RFC 5280 themselves.
TEST(X509Corpus, LimboCertificates) {
  // Keyed by test case rather than by certificate. Any refusal inside a listed case must carry
  // exactly this message, and a refusal in any other case fails the test.
  const std::map<std::string, std::string> refused = {
      {"rfc5280::duplicate-extensions", "x509: certificate contains duplicate extensions"},
      {"rfc5280::san::malformed", "x509: malformed subject alternative name extension"},
      {"rfc5280::mismatching-signature-algorithm",
       "x509: signature algorithm differs from the signed one"},
      {"rfc5280::nc::nc-permits-invalid-ip-san",
       "x509: subject alternative name holds an IP address of invalid length"},
  };
  for (const char* file : {"x509-limbo/limbo-generated-at-8a2e6f4.json",
                           "x509-limbo/limbo-upstream-ddc40b4-2023-12-02.json"}) {
    auto doc = json::Value::Parse(::olvanta::testing::ReadFileText(External(file)));
    ASSERT_TRUE(doc.ok());
    int parsed = 0;
    std::set<std::string> sawRefused;
    for (const json::Value& tc : doc->Find("testcases")->AsArray()) {
      const std::string& id = tc.Find("id")->AsString();
      SCOPED_TRACE(id);
      std::vector<std::string> pems;
      // A field may be missing, a single PEM string or an array of them. All forms are gathered
      // into one list, so leaf, intermediates and roots go through the same check.
      for (const char* field : {"peer_certificate", "untrusted_intermediates", "trusted_certs"}) {
        const json::Value* v = tc.Find(field);
        if (!v) continue;
        if (v->IsString()) {
          pems.push_back(v->AsString());
        } else {
          for (const json::Value& e : v->AsArray())
            pems.push_back(e.AsString());
        }
      }
      for (const std::string& pem : pems) {
        // One string may hold more than one PEM block, and each block is parsed as its own
        // certificate.
        for (const codec::PemBlock& b : codec::FindPemBlocks(AsBytes(pem))) {
          auto c = ParseCertificate(b.data);
          if (c.ok()) {
            ++parsed;
            continue;
          }
          auto it = refused.find(id);
          ASSERT_NE(it, refused.end()) << c.error().Message();
          EXPECT_EQ(c.error().Message(), it->second);
          // The corpus itself must expect the case to fail. Otherwise the reader's strictness
          // would be rejecting a chain that the corpus regards as valid.
          EXPECT_EQ(tc.Find("expected_result")->AsString(), "FAILURE");
          // A set, because several certificates of one case may be refused and the case should
          // still count once.
          sawRefused.insert(id);
        }
      }
    }
    EXPECT_GT(parsed, 300);
    // Only ids found in refused are inserted, so equal sizes mean equal sets. An entry that no
    // longer causes a refusal in one of the two corpus files therefore shows up as a failure.
    EXPECT_EQ(sawRefused.size(), refused.size());
  }
}

// ---- Fields of the generated fixtures --------------------------------------

TEST(X509Fields, LeafExtensions) {
  CertPtr leaf = LoadCertificate(TestData("x509/certs/leaf-rsa-signed.pem"));
  CertPtr root = LoadCertificate(TestData("x509/certs/root-rsa.pem"));
  // Both pointers are dereferenced throughout the test, so a fixture that fails to load has to
  // stop it here.
  ASSERT_TRUE(leaf && root);
  EXPECT_EQ(leaf->Version(), 3);
  EXPECT_EQ(leaf->SigAlg(), SignatureAlgorithm::kSha256Rsa);
  EXPECT_EQ(leaf->PublicKeyValue().kind, PublicKeyKind::kEcdsa);
  EXPECT_EQ(leaf->PublicKeyValue().curve, Curve::kP256);
  // Serial() returns the content octets as encoded. The leading 00 is there because a1 has its top
  // bit set and the number would otherwise be negative; OpenSslSerial goes through the magnitude
  // instead.
  EXPECT_EQ(HexLower(leaf->Serial()), "00a1b2");
  ASSERT_TRUE(leaf->Basic());
  EXPECT_FALSE(leaf->Basic()->isCA);
  ASSERT_TRUE(root->Basic());
  EXPECT_TRUE(root->Basic()->isCA);
  EXPECT_EQ(root->Basic()->pathLen, 1);
  // digitalSignature (0), keyAgreement (4), decipherOnly (8).
  EXPECT_EQ(leaf->KeyUsageBits(), (1 << 0) | (1 << 4) | (1 << 8));
  // keyCertSign (5), cRLSign (6).
  EXPECT_EQ(root->KeyUsageBits(), (1 << 5) | (1 << 6));
  ASSERT_TRUE(leaf->Eku());
  // The numbers are the reader's own codes for purposes; EkuAllKnownPurposes below shows which
  // identifier has which code. The list is not sorted, so a change that sorted it would fail here.
  EXPECT_EQ(leaf->Eku()->known, (std::vector<int>{7, 1, 2, 13}));
  EXPECT_EQ(leaf->Eku()->unknownOids, (std::vector<std::string>{"1.2.3.4"}));
  EXPECT_FALSE(root->Eku());
  EXPECT_EQ(leaf->DnsNames(), (std::vector<std::string>{"leaf.example.test", "*.example.test"}));
  EXPECT_EQ(leaf->EmailAddresses(), (std::vector<std::string>{"admin@example.test"}));
  EXPECT_EQ(leaf->Uris(), (std::vector<std::string>{"https://example.test/path"}));
  ASSERT_EQ(leaf->IpAddresses().size(), 2u);
  EXPECT_EQ(leaf->IpAddresses()[0], Hex("c0000201"));
  EXPECT_EQ(leaf->IpAddresses()[1], Hex("20010db8000000000001000000000001"));
  EXPECT_EQ(leaf->SubjectKeyId().size(), 20u);
  // The leaf's authority key identifier has to equal the root's subject key identifier, which is
  // how an issuer candidate is recognised by key. Both are byte ranges and are compared by
  // content.
  EXPECT_TRUE(Equal(leaf->AuthorityKeyId(), root->SubjectKeyId()));
  EXPECT_TRUE(root->AuthorityKeyId().empty());
  // The unknown critical extension is kept, not refused.
  bool sawCritical = false;
  for (const Extension& e : leaf->Extensions())
    if (der::OidToString(e.oid) == "1.3.6.1.4.1.99999.1") sawCritical = e.critical;
  EXPECT_TRUE(sawCritical);
  // Compares the encoded names byte for byte. Two names with the same text but different string
  // types would not be equal under this test.
  EXPECT_TRUE(Equal(leaf->Issuer().der, root->Subject().der));
}

// Collects tag and decoded text of every subject attribute in encoded order. The expected text is
// UTF-8 whatever the source encoding, while the tag still tells which string type was used.
TEST(X509Fields, StringTypesOfNames) {
  CertPtr c = LoadCertificate(TestData("x509/certs/names.pem"));
  ASSERT_TRUE(c);
  std::vector<std::pair<std::uint8_t, std::string>> got;
  for (const auto& rdn : c->Subject().rdns)
    for (const NameAttribute& a : rdn)
      got.emplace_back(a.valueTag, a.text.value_or("<none>"));
  std::vector<std::pair<std::uint8_t, std::string>> want = {
      {der::kPrintableString, "DE"},     {der::kUtf8String, "Bäckerei 😀"},
      {der::kBmpString, "Ünit 😀"},       {der::kUniversalString, "Zürich 😀"},
      {der::kT61String, "Ile"},          {der::kIa5String, "a@example.test"},
      {der::kNumericString, "0123 456"}, {der::kVisibleString, "visible"},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(Equal(c->Subject().der, c->Issuer().der));
}

// The last second that a four-digit year can express. UTCTime ends with 2049, so this date needs
// GeneralizedTime, and the time type must carry it without overflow.
TEST(X509Fields, GeneralizedTimeInYear9999) {
  CertPtr c = LoadCertificate(TestData("x509/certs/late.pem"));
  ASSERT_TRUE(c);
  EXPECT_EQ(IsoTime(c->NotAfter()), "9999-12-31 23:59:59Z");
}

// ---- Crafted structures -----------------------------------------------------

Bytes Oid(const char* dotted) {
  return der::ObjectIdentifier(der::Oid(dotted));
}

Bytes CnName(std::string_view cn) {
  // A name has three levels: a sequence of sets, each set holding sequences of attribute type and
  // value. This builds the smallest useful one, a single set with a single common name in UTF-8.
  return der::Sequence({der::Set({der::Sequence({Oid("2.5.4.3"), der::Utf8String(cn)})})});
}

// Leaving critical unset omits the BOOLEAN, as DER asks for the default value FALSE. Passing false
// writes it out anyway, which ExplicitCriticalFalse needs.
Bytes Ext(const char* oid, ByteView value, std::optional<bool> critical = std::nullopt) {
  if (critical) return der::Sequence({Oid(oid), der::Boolean(*critical), der::OctetString(value)});
  return der::Sequence({Oid(oid), der::OctetString(value)});
}

// The text is not checked, so the cases below can build impossible or wrongly formatted times with
// a correct tag and length.
Bytes Time(std::uint8_t tag, std::string_view text) {
  return der::Tlv(tag, AsBytes(text));
}

// A certificate assembled field by field; by default a valid v3 certificate
// with an Ed25519 key and no extensions. The signature is not valid.
struct Spec {
  // The encoded number is one less than the version, so INTEGER 2 means version 3. An empty value
  // leaves the field out, which means version 1.
  Bytes version = der::Explicit(0, der::Integer(2));
  Bytes serial = der::Integer(1);
  Bytes sigAlg = Hex("300506032b6570");  // id-Ed25519
  // Must equal sigAlg byte for byte for the certificate to parse. A case that changes the
  // algorithm has to set both, as UnknownAlgorithmAccepted does; OuterAlgorithmDiffers changes
  // this one alone.
  Bytes outerSigAlg = Hex("300506032b6570");
  Bytes issuer = CnName("issuer");
  // One time of each type, so the baseline covers both decoders. RFC 5280 prescribes UTCTime for
  // dates through 2049, so the baseline also shows that GeneralizedTime is accepted for 2035.
  Bytes validity = der::Sequence(
      {Time(der::kUtcTime, "250101000000Z"), Time(der::kGeneralizedTime, "20350101000000Z")});
  Bytes subject = CnName("subject");
  // 32 bytes is the size of an Ed25519 key, which the reader enforces: ShortEd25519KeyRefused uses
  // 31. The value itself only has to have the right length.
  Bytes spki = der::Sequence({Hex("300506032b6570"), der::BitStringBytes(Bytes(32, 0x11))});
  // Holds complete, already encoded elements that are copied in as they are, so a case can place
  // one or both unique identifiers here. Empty means absent.
  Bytes uniqueIds;
  // Unset means no extensions field at all, while an empty vector writes the field with an empty
  // sequence. The two are different encodings, and EmptyExtensionsAccepted relies on the second.
  std::optional<std::vector<Bytes>> extensions;
  Bytes signature = der::BitStringBytes(Bytes(64, 0));
  // Bytes placed after the outer sequence, beyond the length that it declares.
  Bytes trailing;

  // Joins the fields in the order that X.509 fixes, leaving out absent optional ones. It changes
  // nothing, so the test can call it again after Build and expect the same bytes.
  Bytes Tbs() const {
    std::vector<Bytes> parts;
    if (!version.empty()) parts.push_back(version);
    for (const Bytes* b : {&serial, &sigAlg, &issuer, &validity, &subject, &spki})
      parts.push_back(*b);
    if (!uniqueIds.empty()) parts.push_back(uniqueIds);
    if (extensions) parts.push_back(der::Explicit(3, der::Sequence(*extensions)));
    return der::Sequence(parts);
  }
  Bytes Build() const {
    Bytes out = der::Sequence({Tbs(), outerSigAlg, signature});
    Append(out, trailing);
    return out;
  }
};

struct Case {
  const char* name;
  // Edits a fresh Spec, so a case states only its difference from the valid baseline and an error
  // can be traced to that one change.
  std::function<void(Spec&)> change;
  const char* error;  // nullptr: must parse
  // Runs after a successful parse. It may be left empty when being accepted is the whole point of
  // the case.
  std::function<void(const Certificate&)> check = nullptr;
};

TEST(X509Crafted, StrictnessRules) {
  const std::vector<Case> cases = {
      {"Baseline", [](Spec&) {}, nullptr,
       [](const Certificate& c) {
         EXPECT_EQ(c.Version(), 3);
         EXPECT_EQ(c.SigAlg(), SignatureAlgorithm::kEd25519);
         EXPECT_EQ(c.PublicKeyValue().kind, PublicKeyKind::kEd25519);
         EXPECT_TRUE(c.Extensions().empty());
       }},
      {"TrailingData", [](Spec& s) { s.trailing = Hex("00"); }, "x509: malformed certificate"},
      {"TrailingCertificate", [](Spec& s) { s.trailing = Spec().Build(); },
       "x509: malformed certificate"},
      {"VersionAbsentIsV1", [](Spec& s) { s.version.clear(); }, nullptr,
       [](const Certificate& c) { EXPECT_EQ(c.Version(), 1); }},
      {"ExplicitV1Accepted", [](Spec& s) { s.version = der::Explicit(0, der::Integer(0)); },
       nullptr, [](const Certificate& c) { EXPECT_EQ(c.Version(), 1); }},
      {"V2", [](Spec& s) { s.version = der::Explicit(0, der::Integer(1)); }, nullptr,
       [](const Certificate& c) { EXPECT_EQ(c.Version(), 2); }},
      {"Version4Refused", [](Spec& s) { s.version = der::Explicit(0, der::Integer(3)); },
       "x509: invalid certificate version"},
      {"NegativeVersionRefused", [](Spec& s) { s.version = der::Explicit(0, der::Integer(-1)); },
       "x509: invalid certificate version"},
      {"ExtensionsInV1Refused",
       [](Spec& s) {
         s.version.clear();
         // The extension is itself well formed, a subject key identifier of one byte, so the
         // version is the sole ground for refusal.
         s.extensions = std::vector<Bytes>{Ext("2.5.29.14", der::OctetString(Hex("01")))};
       },
       "x509: extensions require version 3"},
      {"ExtensionsInV2Refused",
       [](Spec& s) {
         s.version = der::Explicit(0, der::Integer(1));
         s.extensions = std::vector<Bytes>{Ext("2.5.29.14", der::OctetString(Hex("01")))};
       },
       "x509: extensions require version 3"},
      {"UniqueIdsInV1Refused",
       [](Spec& s) {
         s.version.clear();
         // An element with tag [1] and two content bytes: no unused bits, then one data byte. It
         // is valid as a bit string, so the refusal rests on the version.
         s.uniqueIds = Hex("81020000");
       },
       "x509: unique identifiers require version 2 or 3"},
      {"UniqueIdsInV2",
       [](Spec& s) {
         s.version = der::Explicit(0, der::Integer(1));
         s.uniqueIds = Bytes(Hex("81020000"));
         // Adds the subject's identifier, tag [2], after the issuer's, tag [1]. The order matters
         // because the fields are optional and told apart by their tags.
         Append(s.uniqueIds, Hex("82020000"));
       },
       nullptr},
      {"NegativeSerial", [](Spec& s) { s.serial = Hex("0205fbcee9970c"); }, nullptr,
       [](const Certificate& c) { EXPECT_EQ(HexLower(c.Serial()), "fbcee9970c"); }},
      {"ZeroSerial", [](Spec& s) { s.serial = der::Integer(0); }, nullptr},
      {"SerialOf64Bytes", [](Spec& s) { s.serial = der::Tlv(der::kInteger, Bytes(64, 0x7f)); },
       nullptr},
      {"SerialOf65BytesRefused",
       [](Spec& s) { s.serial = der::Tlv(der::kInteger, Bytes(65, 0x7f)); },
       "x509: serial number is too long"},
      {"NonMinimalSerialRefused", [](Spec& s) { s.serial = Hex("02020001"); },
       "x509: malformed serial number"},
      {"OuterAlgorithmDiffers", [](Spec& s) { s.outerSigAlg = Hex("300706032b65700500"); },
       "x509: signature algorithm differs from the signed one"},
      {"UnknownAlgorithmAccepted",
       [](Spec& s) { s.sigAlg = s.outerSigAlg = der::Sequence({Oid("1.2.3.4.5")}); }, nullptr,
       [](const Certificate& c) { EXPECT_EQ(c.SigAlg(), SignatureAlgorithm::kUnknown); }},
      {"SignatureWithUnusedBitsKept", [](Spec& s) { s.signature = Hex("03020100"); }, nullptr},
      {"SignatureNotABitString", [](Spec& s) { s.signature = Hex("04020100"); },
       "x509: malformed signature"},
      {"InvalidDateRefused",
       [](Spec& s) {
         // 30 February 2025 has the right number of digits and each part is within its general
         // range. It is the calendar that rules it out, so a check of month 1 to 12 and day 1 to
         // 31 would let it through.
         s.validity = der::Sequence(
             {Time(der::kUtcTime, "250230000000Z"), Time(der::kUtcTime, "350101000000Z")});
       },
       "x509: invalid validity time"},
      {"TimeWithoutSecondsRefused",
       [](Spec& s) {
         // Ten digits and Z leave out the seconds. BER allows this form; DER does not.
         s.validity = der::Sequence(
             {Time(der::kUtcTime, "2501010000Z"), Time(der::kUtcTime, "350101000000Z")});
       },
       "x509: invalid validity time"},
      {"TimeWithOffsetRefused",
       [](Spec& s) {
         // An offset from UTC is another form that BER allows and DER forbids; DER times end in Z.
         s.validity = der::Sequence(
             {Time(der::kUtcTime, "250101000000+0100"), Time(der::kUtcTime, "350101000000Z")});
       },
       "x509: invalid validity time"},
      {"OtherTimeTypeRefused",
       [](Spec& s) {
         // The text is a valid time but the tag is that of an IA5String. The error is the
         // structural "malformed validity", unlike the cases above, where the type is right and
         // its content is wrong.
         s.validity = der::Sequence({der::Tlv(der::kIa5String, AsBytes("250101000000Z")),
                                     Time(der::kUtcTime, "350101000000Z")});
       },
       "x509: malformed validity"},
      {"UtcTimeYearsBefore1950",
       [](Spec& s) {
         // Two-digit years from 50 to 99 belong to the 1900s and those from 00 to 49 to the 2000s.
         // The pair 50 and 49 sits on both sides of that boundary, giving 1950 and 2049.
         s.validity = der::Sequence(
             {Time(der::kUtcTime, "500101000000Z"), Time(der::kUtcTime, "491231235959Z")});
       },
       nullptr,
       [](const Certificate& c) {
         EXPECT_EQ(IsoTime(c.NotBefore()), "1950-01-01 00:00:00Z");
         EXPECT_EQ(IsoTime(c.NotAfter()), "2049-12-31 23:59:59Z");
       }},
      {"EmptyNames", [](Spec& s) { s.issuer = s.subject = der::Sequence(std::vector<Bytes>{}); },
       nullptr, [](const Certificate& c) { EXPECT_TRUE(c.Subject().rdns.empty()); }},
      {"MultiValuedRdn",
       [](Spec& s) {
         // DER would sort the members of a set, putting "A" before "B". The reader accepts the
         // unsorted set and keeps its order, which the check on element 1 confirms.
         s.subject =
             der::Sequence({der::Set({der::Sequence({Oid("2.5.4.11"), der::Utf8String("B")}),
                                      der::Sequence({Oid("2.5.4.11"), der::Utf8String("A")})})});
       },
       nullptr,
       [](const Certificate& c) {
         // A fatal assertion inside a lambda leaves only the lambda. It still protects the
         // indexing that follows, while the loop over the cases goes on.
         ASSERT_EQ(c.Subject().rdns.size(), 1u);
         ASSERT_EQ(c.Subject().rdns[0].size(), 2u);
         EXPECT_EQ(c.Subject().rdns[0][1].text, "A");
       }},
      {"NonStringAttributeValue",
       [](Spec& s) {
         s.subject = der::Sequence({der::Set({der::Sequence({Oid("2.5.4.3"), der::Integer(5)})})});
       },
       nullptr,
       [](const Certificate& c) {
         const NameAttribute& a = c.Subject().rdns[0][0];
         EXPECT_EQ(a.valueTag, der::kInteger);
         EXPECT_FALSE(a.text);
         // valueDer spans the whole element: tag 02, length 01 and content 05.
         EXPECT_EQ(HexLower(a.valueDer), "020105");
       }},
      {"InvalidUtf8InNameRefused",
       [](Spec& s) {
         // c3 opens a two-byte UTF-8 sequence and needs a second byte from 80 to bf; 28 is not
         // one. A wrong string fails the certificate, whereas a non-string value, as in the case
         // above, is kept without text.
         s.subject = der::Sequence({der::Set(
             {der::Sequence({Oid("2.5.4.3"), der::Tlv(der::kUtf8String, Hex("c328"))})})});
       },
       "x509: invalid string in distinguished name"},
      {"UnknownKeyAlgorithm",
       [](Spec& s) {
         // A DSA key, which the reader does not decode. It is reported as kOther with its
         // identifier, so the certificate stays readable although its key has no detailed form.
         s.spki = der::Sequence(
             {der::Sequence({Oid("1.2.840.10040.4.1")}), der::BitStringBytes(Hex("00"))});
       },
       nullptr,
       [](const Certificate& c) {
         EXPECT_EQ(c.PublicKeyValue().kind, PublicKeyKind::kOther);
         EXPECT_EQ(c.PublicKeyValue().algorithmOid, "1.2.840.10040.4.1");
       }},
      {"ShortEd25519KeyRefused",
       [](Spec& s) {
         s.spki = der::Sequence({Hex("300506032b6570"), der::BitStringBytes(Bytes(31, 0x11))});
       },
       "x509: malformed Ed25519 public key"},
      {"EmptyExtensionsAccepted", [](Spec& s) { s.extensions = std::vector<Bytes>{}; }, nullptr},
      {"DuplicateExtensionsRefused",
       [](Spec& s) {
         // Both entries carry the same identifier and the same value. Repetition alone is refused,
         // even for an extension that the reader does not know.
         s.extensions =
             std::vector<Bytes>{Ext("1.2.3.4", Hex("0500")), Ext("1.2.3.4", Hex("0500"))};
       },
       "x509: certificate contains duplicate extensions"},
      // 200,000 distinct extensions (1.8 MB) and a repeat of the first at the
      // end: the duplicate test must not compare every pair.
      {"DuplicateAfterManyDistinctExtensions",
       [](Spec& s) {
         std::vector<Bytes> exts;
         for (int i = 0; i < 200'000; ++i) {
           // Writes i as three base-128 digits, with the top bit set on all but the last. The
           // first byte starts at 0x81 because a leading 0x80 would be a non-minimal encoding. The
           // largest i, 199,999, has the digits 12, 26 and 63 and becomes 8d 9a 3f, so each i
           // gives a distinct identifier.
           const std::uint8_t oid[] = {static_cast<std::uint8_t>(0x81 + i / 16384),
                                       static_cast<std::uint8_t>(0x80 | (i / 128 % 128)),
                                       static_cast<std::uint8_t>(i % 128)};
           exts.push_back(der::Sequence({der::Tlv(der::kOid, oid), der::OctetString({})}));
         }
         // Pushing an element of the vector onto itself is allowed even if the storage grows. With
         // the repeat at the very end, a pairwise search would need about 20 billion comparisons
         // before finding it.
         exts.push_back(exts.front());
         s.extensions = std::move(exts);
       },
       "x509: certificate contains duplicate extensions"},
      {"UnknownCriticalExtensionKept",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("1.2.3.4", Hex("ff"), true)}; }, nullptr,
       [](const Certificate& c) {
         ASSERT_EQ(c.Extensions().size(), 1u);
         EXPECT_TRUE(c.Extensions()[0].critical);
         EXPECT_EQ(HexLower(c.Extensions()[0].value), "ff");
       }},
      {"ExplicitCriticalFalse",
       [](Spec& s) {
         // DER leaves out a BOOLEAN that equals its default, but certificates with a written FALSE
         // are accepted. The value is an empty sequence, which is valid and means that the subject
         // is no CA.
         s.extensions =
             std::vector<Bytes>{Ext("2.5.29.19", der::Sequence(std::vector<Bytes>{}), false)};
       },
       nullptr, [](const Certificate& c) { EXPECT_FALSE(c.Extensions()[0].critical); }},
      {"MalformedKnownExtensionRefused",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.19", Hex("3003010101"))}; },
       "x509: malformed basic constraints extension"},
      {"MalformedUnknownExtensionIgnored",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("1.2.3.4", Hex("3003010101"))}; },
       nullptr},
      {"BasicConstraintsTrailingData",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.19", Hex("30030101ff00"))}; },
       "x509: malformed basic constraints extension"},
      {"BasicConstraintsNegativePathLen",
       [](Spec& s) {
         // Decodes as cA TRUE followed by INTEGER ff, which is -1. A path length limit cannot be
         // negative, so the extension is refused rather than the number being taken as 255 or as
         // no limit.
         s.extensions = std::vector<Bytes>{Ext("2.5.29.19", Hex("30060101ff0201ff"))};
       },
       "x509: malformed basic constraints extension"},
      {"BasicConstraintsCaPathLen",
       [](Spec& s) {
         s.extensions = std::vector<Bytes>{Ext("2.5.29.19", Hex("30060101ff020100"))};
       },
       nullptr,
       [](const Certificate& c) {
         ASSERT_TRUE(c.Basic());
         EXPECT_TRUE(c.Basic()->isCA);
         // Zero is a real limit, meaning that no further intermediate CA may follow. It must not
         // be confused with an absent limit.
         EXPECT_EQ(c.Basic()->pathLen, 0);
       }},
      {"KeyUsageAllNineBits",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.15", Hex("030307ff80"))}; },
       nullptr, [](const Certificate& c) { EXPECT_EQ(c.KeyUsageBits(), 0x1ff); }},
      {"KeyUsageEmptyBitString",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.15", Hex("030100"))}; }, nullptr,
       [](const Certificate& c) { EXPECT_EQ(c.KeyUsageBits(), 0); }},
      {"KeyUsageNotABitString",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.15", Hex("0401ff"))}; },
       "x509: malformed key usage extension"},
      {"EkuEmptyAccepted",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.37", Hex("3000"))}; }, nullptr,
       [](const Certificate& c) {
         // The extension is present but lists nothing, so the result exists with empty lists. That
         // differs from a certificate without the extension, for which Eku() tests false, as for
         // the root in LeafExtensions.
         ASSERT_TRUE(c.Eku());
         EXPECT_TRUE(c.Eku()->known.empty());
       }},
      {"EkuAllKnownPurposes",
       [](Spec& s) {
         // The first fourteen identifiers stand in the order of their codes, 0 to 13. The last one
         // is not known to the reader and must land in unknownOids as dotted text.
         std::vector<Bytes> oids;
         for (const char* o :
              {"2.5.29.37.0", "1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.3",
               "1.3.6.1.5.5.7.3.4", "1.3.6.1.5.5.7.3.5", "1.3.6.1.5.5.7.3.6", "1.3.6.1.5.5.7.3.7",
               "1.3.6.1.5.5.7.3.8", "1.3.6.1.5.5.7.3.9", "1.3.6.1.4.1.311.10.3.3",
               "2.16.840.1.113730.4.1", "1.3.6.1.4.1.311.2.1.22", "1.3.6.1.4.1.311.61.1.1",
               "1.3.6.1.4.1.311.10.3.4"})
           oids.push_back(Oid(o));
         s.extensions = std::vector<Bytes>{Ext("2.5.29.37", der::Sequence(oids))};
       },
       nullptr,
       [](const Certificate& c) {
         ASSERT_TRUE(c.Eku());
         EXPECT_EQ(c.Eku()->known,
                   (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
         EXPECT_EQ(c.Eku()->unknownOids, (std::vector<std::string>{"1.3.6.1.4.1.311.10.3.4"}));
       }},
      {"SanSkipsOtherKinds",
       [](Spec& s) {
         // otherName, x400Address, directoryName, ediPartyName, registeredID,
         // then a dNSName.
         s.extensions = std::vector<Bytes>{
             Ext("2.5.29.17", der::Sequence({Hex("a0070603550403"
                                                 "0c00"),
                                             Hex("a300"), der::Tlv(0xa4, CnName("d")), Hex("a500"),
                                             Hex("88022a03"), der::Tlv(0x82, AsBytes("a.test"))}))};
       },
       nullptr,
       [](const Certificate& c) {
         // The DNS name comes last in the extension, so finding it shows that reading goes on
         // after each kind that is passed over.
         EXPECT_EQ(c.DnsNames(), (std::vector<std::string>{"a.test"}));
         EXPECT_TRUE(c.IpAddresses().empty());
       }},
      {"SanEmptyAccepted",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.17", Hex("3000"))}; }, nullptr},
      {"SanUtf8DnsNameKept",
       [](Spec& s) {
         // The standard limits this field to ASCII, but the reader keeps valid UTF-8 unchanged and
         // does not convert it to an xn-- form. Code that matches host names has to expect such
         // values.
         s.extensions = std::vector<Bytes>{
             Ext("2.5.29.17", der::Sequence({der::Tlv(0x82, AsBytes("bücher.test"))}))};
       },
       nullptr,
       [](const Certificate& c) {
         EXPECT_EQ(c.DnsNames(), (std::vector<std::string>{"bücher.test"}));
       }},
      {"SanInvalidUtf8Refused",
       [](Spec& s) {
         // ff cannot occur in UTF-8 at any position, so the name is refused. Together with the
         // case above this sets the rule: any valid UTF-8 is kept, anything else fails.
         s.extensions = std::vector<Bytes>{Ext("2.5.29.17", der::Sequence({Hex("8201ff")}))};
       },
       "x509: malformed subject alternative name extension"},
      {"SanIpOfFiveBytesRefused",
       [](Spec& s) {
         // The element is well formed, but an address has 4 or 16 bytes. The separate message
         // tells this apart from broken encoding.
         s.extensions =
             std::vector<Bytes>{Ext("2.5.29.17", der::Sequence({Hex("87050102030405")}))};
       },
       "x509: subject alternative name holds an IP address of invalid length"},
      {"SanTrailingData",
       [](Spec& s) {
         Bytes v = der::Sequence({Hex("820161")});
         // The extra byte follows the sequence but stays inside the extension's octet string. The
         // certificate as a whole is still well formed, and the extension's own decoder has to
         // notice the leftover.
         Append(v, Hex("00"));
         s.extensions = std::vector<Bytes>{Ext("2.5.29.17", v)};
       },
       "x509: malformed subject alternative name extension"},
      {"SubjectKeyIdNotOctetString",
       [](Spec& s) { s.extensions = std::vector<Bytes>{Ext("2.5.29.14", Hex("020101"))}; },
       "x509: malformed subject key identifier extension"},
      {"AuthorityKeyIdWithoutKeyId",
       [](Spec& s) {
         // Holds issuer name [1] and serial [2] without the key identifier [0]. All three fields
         // are optional, so this parses and the key identifier is simply empty.
         s.extensions = std::vector<Bytes>{
             Ext("2.5.29.35",
                 der::Sequence({der::Tlv(0xa1, der::Tlv(0xa4, CnName("ca"))), Hex("820101")}))};
       },
       nullptr, [](const Certificate& c) { EXPECT_TRUE(c.AuthorityKeyId().empty()); }},
      {"AuthorityKeyIdFieldsOutOfOrder",
       [](Spec& s) {
         // Here [2] comes before [0]. The fields of a sequence have a fixed order even when they
         // are optional, so each one is fine alone but the order is not.
         s.extensions =
             std::vector<Bytes>{Ext("2.5.29.35", der::Sequence({Hex("820101"), Hex("800101")}))};
       },
       "x509: malformed authority key identifier extension"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case; reusing it would carry one case's change into the next.
    Spec spec;
    c.change(spec);
    Bytes der = spec.Build();
    auto parsed = ParseCertificate(der);
    if (c.error) {
      ASSERT_FALSE(parsed.ok());
      // Compares the whole message, so a case cannot pass by failing for some other reason than
      // the rule it names.
      EXPECT_EQ(parsed.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
    EXPECT_TRUE(Equal((*parsed)->Der(), der));
    // A signature covers the exact bytes of this part, so the reader has to return them as
    // encoded. Rebuilding them from the same Spec gives an independent expected value.
    EXPECT_TRUE(Equal((*parsed)->TbsDer(), spec.Tbs()));
    if (c.check) c.check(**parsed);
  }
}

// ---- Signature algorithm identifiers ----------------------------------------

struct AlgCase {
  // Becomes the suffix of the test's name, so it must be unique within the list and made of
  // letters and digits.
  const char* name;
  const char* hex;  // AlgorithmIdentifier contents
  SignatureAlgorithm want;
};

// Adds nothing of its own; TEST_P needs a class type through which each table entry arrives by
// GetParam.
class AlgorithmIdentifiers : public ::testing::TestWithParam<AlgCase> {};

TEST_P(AlgorithmIdentifiers, Map) {
  EXPECT_EQ(SignatureAlgorithmFromIdentifier(Hex(GetParam().hex)), GetParam().want);
}

// Parameters of RSASSA-PSS: [0] hash, [1] MGF1 with hash, [2] salt, [3] trailer.
#define PSS_OID "06092a864886f70d01010a"
// A complete AlgorithmIdentifier of 15 bytes: a two-byte header, 11 bytes of object identifier and
// a two-byte NULL. The form without NULL has 13. The lengths written around these macros in the
// table depend on those sizes.
#define SHA256_ID "300d06096086480165030402010500"
#define SHA256_ID_NO_NULL "300b0609608648016503040201"
#define SHA384_ID "300d06096086480165030402020500"
#define SHA512_ID "300d06096086480165030402030500"
// Gives the content of the mask generator's identifier without its sequence header, which the
// caller writes. With a 15-byte hash identifier that is 11 + 15 = 26 bytes, hence the 301a before
// it and the a11c around both.
#define MGF1(h) "06092a864886f70d010108" h

// Parameters are ignored for RSA and ECDSA, and NULL is tolerated for ML-DSA, but Ed25519 with
// NULL is unknown. PSS needs the same hash in both places, a salt as long as the digest (0x20,
// 0x30 or 0x40 bytes) and trailer 1 or none. Omitted PSS parameters stand for SHA-1 defaults and
// give kUnknown. An identifier that is not recognised yields kUnknown, not an error.
INSTANTIATE_TEST_SUITE_P(
    X509, AlgorithmIdentifiers,
    ::testing::Values(
        AlgCase{"Md2Rsa", "06092a864886f70d0101020500", SignatureAlgorithm::kUnknown},
        AlgCase{"Md5Rsa", "06092a864886f70d0101040500", SignatureAlgorithm::kMd5Rsa},
        AlgCase{"Sha1Rsa", "06092a864886f70d0101050500", SignatureAlgorithm::kSha1Rsa},
        AlgCase{"Sha1RsaOiw", "06052b0e03021d0500", SignatureAlgorithm::kSha1Rsa},
        AlgCase{"Sha256RsaNull", "06092a864886f70d01010b0500", SignatureAlgorithm::kSha256Rsa},
        AlgCase{"Sha256RsaAbsent", "06092a864886f70d01010b", SignatureAlgorithm::kSha256Rsa},
        AlgCase{"Sha256RsaOtherParams", "06092a864886f70d01010b020100",
                SignatureAlgorithm::kSha256Rsa},
        AlgCase{"Sha384Rsa", "06092a864886f70d01010c0500", SignatureAlgorithm::kSha384Rsa},
        AlgCase{"Sha512Rsa", "06092a864886f70d01010d0500", SignatureAlgorithm::kSha512Rsa},
        AlgCase{"DsaSha1", "06072a8648ce380403", SignatureAlgorithm::kDsaSha1},
        AlgCase{"DsaSha256Null",
                "0609608648016503040302"
                "0500",
                SignatureAlgorithm::kDsaSha256},
        AlgCase{"EcdsaSha1", "06072a8648ce3d0401", SignatureAlgorithm::kEcdsaSha1},
        AlgCase{"EcdsaSha256", "06082a8648ce3d040302", SignatureAlgorithm::kEcdsaSha256},
        AlgCase{"EcdsaSha256Null", "06082a8648ce3d0403020500", SignatureAlgorithm::kEcdsaSha256},
        AlgCase{"EcdsaSha384", "06082a8648ce3d040303", SignatureAlgorithm::kEcdsaSha384},
        AlgCase{"EcdsaSha512", "06082a8648ce3d040304", SignatureAlgorithm::kEcdsaSha512},
        AlgCase{"Ed25519", "06032b6570", SignatureAlgorithm::kEd25519},
        AlgCase{"Ed25519WithNull", "06032b65700500", SignatureAlgorithm::kUnknown},
        AlgCase{"Ed448", "06032b6571", SignatureAlgorithm::kUnknown},
        AlgCase{"MlDsa44", "0609608648016503040311", SignatureAlgorithm::kMlDsa44},
        AlgCase{"MlDsa65", "0609608648016503040312", SignatureAlgorithm::kMlDsa65},
        AlgCase{"MlDsa87", "0609608648016503040313", SignatureAlgorithm::kMlDsa87},
        AlgCase{"MlDsa44WithNull", "06096086480165030403110500", SignatureAlgorithm::kMlDsa44},
        AlgCase{"EcdsaSha384WithOid", "06082a8648ce3d04030306032b6570",
                SignatureAlgorithm::kEcdsaSha384},
        AlgCase{"Pss256", PSS_OID "3034a00f" SHA256_ID "a11c301a" MGF1(SHA256_ID) "a203020120",
                SignatureAlgorithm::kSha256RsaPss},
        AlgCase{"Pss256NoNull",
                PSS_OID "3030a00d" SHA256_ID_NO_NULL
                        "a11a3018" MGF1(SHA256_ID_NO_NULL) "a203020120",
                SignatureAlgorithm::kSha256RsaPss},
        AlgCase{"Pss256ExplicitTrailer",
                PSS_OID "3039a00f" SHA256_ID "a11c301a" MGF1(SHA256_ID) "a203020120a303020101",
                SignatureAlgorithm::kSha256RsaPss},
        AlgCase{"Pss384", PSS_OID "3034a00f" SHA384_ID "a11c301a" MGF1(SHA384_ID) "a203020130",
                SignatureAlgorithm::kSha384RsaPss},
        AlgCase{"Pss512", PSS_OID "3034a00f" SHA512_ID "a11c301a" MGF1(SHA512_ID) "a203020140",
                SignatureAlgorithm::kSha512RsaPss},
        AlgCase{"PssTrailer2",
                PSS_OID "3039a00f" SHA256_ID "a11c301a" MGF1(SHA256_ID) "a203020120a303020102",
                SignatureAlgorithm::kUnknown},
        AlgCase{"PssSalt20", PSS_OID "3034a00f" SHA256_ID "a11c301a" MGF1(SHA256_ID) "a203020114",
                SignatureAlgorithm::kUnknown},
        AlgCase{"PssSaltAbsent", PSS_OID "302fa00f" SHA256_ID "a11c301a" MGF1(SHA256_ID),
                SignatureAlgorithm::kUnknown},
        AlgCase{"PssMgfOtherHash",
                PSS_OID "3034a00f" SHA256_ID "a11c301a" MGF1(SHA384_ID) "a203020120",
                SignatureAlgorithm::kUnknown},
        AlgCase{"PssSha512Salt32",
                PSS_OID "3034a00f" SHA512_ID "a11c301a" MGF1(SHA512_ID) "a203020120",
                SignatureAlgorithm::kUnknown},
        AlgCase{"PssDefaultsSha1", PSS_OID "3000", SignatureAlgorithm::kUnknown},
        AlgCase{"PssNoParams", PSS_OID, SignatureAlgorithm::kUnknown},
        AlgCase{"PssNullParams", PSS_OID "0500", SignatureAlgorithm::kUnknown},
        AlgCase{"UnknownOid", "06032a0304", SignatureAlgorithm::kUnknown},
        AlgCase{"NotAnOid", "0500", SignatureAlgorithm::kUnknown},
        AlgCase{"ExtraElement",
                "06032b65700500"
                "0500",
                SignatureAlgorithm::kUnknown}),
    [](const ::testing::TestParamInfo<AlgCase>& i) { return std::string(i.param.name); });

// Values without a proper name print as their number, as 0 and 1 show. The numbers of these
// enumerators are thus visible in output, and reordering the enum would change it. MD2 has an
// enumerator although its identifier maps to kUnknown in the table above.
TEST(X509Names, SignatureAlgorithmNames) {
  const std::pair<SignatureAlgorithm, const char*> names[] = {
      {SignatureAlgorithm::kUnknown, "0"},
      {SignatureAlgorithm::kMd2Rsa, "1"},
      {SignatureAlgorithm::kMd5Rsa, "MD5-RSA"},
      {SignatureAlgorithm::kSha1Rsa, "SHA1-RSA"},
      {SignatureAlgorithm::kSha256RsaPss, "SHA256-RSAPSS"},
      {SignatureAlgorithm::kDsaSha256, "DSA-SHA256"},
      {SignatureAlgorithm::kEcdsaSha512, "ECDSA-SHA512"},
      {SignatureAlgorithm::kEd25519, "Ed25519"},
      {SignatureAlgorithm::kMlDsa87, "ML-DSA-87"},
  };
  for (auto [alg, name] : names)
    EXPECT_EQ(SignatureAlgorithmName(alg), name);
}

// ---- Attribute strings ------------------------------------------------------

struct StringCase {
  // Used as the test's suffix, under the same naming limits as in AlgCase.
  const char* name;
  std::uint8_t tag;
  const char* hex;
  const char* want;  // nullptr: malformed
};

class AttributeStrings : public ::testing::TestWithParam<StringCase> {};

// Decodes bare content bytes under a given tag. Text and the malformed flag are checked together,
// since a caller needs both to tell a broken string from a value that is no string.
TEST_P(AttributeStrings, Decode) {
  const StringCase& c = GetParam();
  // Starts as false, so a malformed case passes only if the decoder sets the flag itself.
  bool malformed = false;
  std::optional<std::string> text = internal::DecodeString(c.tag, Hex(c.hex), malformed);
  if (c.want) {
    EXPECT_FALSE(malformed);
    // The wanted text is turned into a std::string so that contents are compared. The empty UTF-8
    // case shows that an empty string is still a text, not a missing one.
    EXPECT_EQ(text, std::string(c.want));
  } else {
    EXPECT_TRUE(malformed);
    EXPECT_FALSE(text);
  }
}

// The surrogates d83d de00 combine to 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, and a half without
// its partner is malformed. UTF-8 c0 af is an overlong "/", and ed a0 80 encodes the surrogate
// d800. UniversalString 00110000 lies one above the last code point, 10ffff. T61String bytes are
// read as Latin-1, so e9 becomes é.
INSTANTIATE_TEST_SUITE_P(
    X509, AttributeStrings,
    ::testing::Values(StringCase{"Printable", der::kPrintableString, "41422d", "AB-"},
                      StringCase{"PrintableHighByte", der::kPrintableString, "41e9", nullptr},
                      StringCase{"Ia5", der::kIa5String, "6140622e63", "a@b.c"},
                      StringCase{"Utf8", der::kUtf8String, "c3a4f09f9880", "ä😀"},
                      StringCase{"Utf8Overlong", der::kUtf8String, "c0af", nullptr},
                      StringCase{"Utf8Surrogate", der::kUtf8String, "eda080", nullptr},
                      StringCase{"Utf8Empty", der::kUtf8String, "", ""},
                      StringCase{"T61Latin1", der::kT61String, "e9ff", "éÿ"},
                      StringCase{"Bmp", der::kBmpString, "00e4d83dde00", "ä😀"},
                      StringCase{"BmpOddLength", der::kBmpString, "00e400", nullptr},
                      StringCase{"BmpLoneHighSurrogate", der::kBmpString, "d83d0041", nullptr},
                      StringCase{"BmpLoneLowSurrogate", der::kBmpString, "de00", nullptr},
                      StringCase{"BmpHighSurrogateAtEnd", der::kBmpString, "0041d83d", nullptr},
                      StringCase{"Universal", der::kUniversalString, "000000e40001f600", "ä😀"},
                      StringCase{"UniversalTooLarge", der::kUniversalString, "00110000", nullptr},
                      StringCase{"UniversalBadLength", der::kUniversalString, "000000", nullptr},
                      StringCase{"Numeric", der::kNumericString, "3031203233", "01 23"},
                      StringCase{"Visible", der::kVisibleString, "7e", "~"}),
    [](const ::testing::TestParamInfo<StringCase>& i) { return std::string(i.param.name); });

TEST(X509Names, NonStringTypesHaveNoText) {
  // The last value is spelled as std::uint8_t because a braced list in a for loop needs one common
  // element type. 0x69 is the tag met in FilesOpenSslRefuses.
  for (std::uint8_t tag : {der::kInteger, der::kOctetString, der::kSequence, std::uint8_t{0x69}}) {
    // Starts as true so that the check below proves the decoder clears the flag. A stale true from
    // an earlier attribute would otherwise make a certificate with a non-string value look broken.
    bool malformed = true;
    EXPECT_FALSE(internal::DecodeString(tag, Hex("01"), malformed));
    EXPECT_FALSE(malformed);
  }
}

// ---- Lists, ownership and robustness ---------------------------------------

TEST(X509List, ParseCertificates) {
  Bytes a = CertificateDers(TestData("x509/certs/root-rsa.pem"))[0];
  Bytes b = CertificateDers(TestData("x509/certs/leaf-rsa-signed.pem"))[0];
  Bytes both = a;
  // The list format is plain concatenation; each certificate's own length tells where the next
  // begins.
  Append(both, b);
  auto list = ParseCertificates(both);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_TRUE(Equal((*list)[0]->Der(), a));
  EXPECT_TRUE(Equal((*list)[1]->Der(), b));

  Bytes trailing = both;
  // One zero byte cannot be a certificate, so the whole list fails instead of returning the two
  // good entries.
  trailing.push_back(0);
  EXPECT_FALSE(ParseCertificates(trailing).ok());
  // Empty input is an error and not an empty list, so a successful result has at least one entry.
  EXPECT_FALSE(ParseCertificates({}).ok());
  // One bad certificate fails the list.
  Bytes bad = both;
  // The second certificate starts at a.size() and has a four-byte outer header, so this hits the
  // tag of its signed part and turns 30 into cf. The outer length stays intact, which means the
  // list is still divided correctly and it is the second entry that fails.
  bad[a.size() + 4] ^= 0xff;
  EXPECT_FALSE(ParseCertificates(bad).ok());
  // A single certificate refuses what follows it.
  EXPECT_FALSE(ParseCertificate(both).ok());
}

TEST(X509List, ViewsOutliveTheInput) {
  // Declared outside the block so that it outlives both the input buffer and the parse result.
  CertPtr cert;
  {
    Bytes der = CertificateDers(TestData("x509/certs/leaf-rsa-signed.pem"))[0];
    auto parsed = ParseCertificate(der);
    ASSERT_TRUE(parsed.ok());
    cert = *parsed;
    // Overwriting the input makes a view into it fail for certain. After mere freeing, the old
    // bytes might still be readable and hide the mistake.
    std::fill(der.begin(), der.end(), 0);
  }
  EXPECT_EQ(cert->Der()[0], 0x30);
  EXPECT_EQ(cert->Subject().rdns.back().back().text, "leaf.example.test");
  // The view must point into the certificate's own buffer, just behind the four-byte header of the
  // outer sequence. Comparing addresses rather than contents shows that it is not a separate copy.
  EXPECT_EQ(cert->TbsDer().data(), cert->Der().data() + 4);
  // Both ends of the signature have to lie within the same buffer. The end may coincide with the
  // buffer's end, because the signature is the last field.
  EXPECT_GE(cert->Signature().data(), cert->Der().data());
  EXPECT_LE(cert->Signature().data() + cert->Signature().size(),
            cert->Der().data() + cert->Der().size());
}

// Every proper prefix fails, every single-bit flip either fails or parses,
// and nothing reads out of bounds (the sanitizer build runs this).
TEST(X509Robustness, TruncationsAndBitFlips) {
  // Chosen to reach different decoders: many extensions, every string type of names, PSS
  // parameters, an ML-DSA key and several kinds of alternative names.
  const std::string files[] = {
      TestData("x509/certs/leaf-rsa-signed.pem"),
      TestData("x509/certs/names.pem"),
      TestData("x509/certs/sig-rsa-pss-sha256.pem"),
      External("lamps-mldsa-certificates/ML-DSA-44.crt"),
      External("pyca-cryptography-vectors/x509/custom/san_email_dns_ip_dirname_uri.pem"),
  };
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    Bytes der = CertificateDers(f)[0];
    // The unchanged file has to parse first; otherwise the failures demanded of its prefixes would
    // prove nothing.
    ASSERT_TRUE(ParseCertificate(der).ok());
    // Runs from the empty prefix to one byte short of the full length. The outer length then
    // promises more than is there, so no prefix may be accepted.
    for (std::size_t n = 0; n < der.size(); ++n)
      ASSERT_FALSE(ParseCertificate(ByteView(der).first(n)).ok()) << n;
    std::size_t parsed = 0;
    for (std::size_t i = 0; i < der.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        // A fresh copy for every flip keeps the damage to exactly one bit. A certificate of 1,000
        // bytes thus leads to 8,000 parses.
        Bytes flipped = der;
        flipped[i] ^= static_cast<std::uint8_t>(1 << bit);
        auto r = ParseCertificate(flipped);
        if (r.ok()) {
          ++parsed;
          // Acceptance is allowed, but the result must hold the changed bytes as given and not a
          // repaired form.
          EXPECT_TRUE(Equal((*r)->Der(), flipped));
        }
      }
    }
    // Flips inside the signature, keys and names mostly still parse.
    EXPECT_GT(parsed, 0u);
  }
}

}  // namespace
}  // namespace olvanta::certs
