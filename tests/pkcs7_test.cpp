// The PKCS#7 records (certs/pkcs/pkcs7.h) and parsePKCS7.
#include "certs/pkcs/pkcs7.h"

#include <gtest/gtest.h>

#include <vector>

#include "certs/der/der.h"
#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "read_fixtures.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::ReadFixture;

// Reduces certificates to their encodings, in list order, so that a comparison covers content and
// order. Comparing the CertPtr values themselves would fail for equal certificates parsed
// separately.
std::vector<Bytes> Ders(const std::vector<CertPtr>& certs) {
  std::vector<Bytes> out;
  for (const auto& c : certs)
    out.push_back(ToBytes(c->Der()));
  return out;
}

// The expected result for the bundles that parse: leaf, intermediate, root. The order counts,
// because the tests compare whole vectors.
std::vector<Bytes> Chain() {
  return {ReadFixture("leaf.der"), ReadFixture("inter.der"), ReadFixture("root.der")};
}

// A ContentInfo of `type` around `inner`.
Bytes Info(const char* type, ByteView inner) {
  return EncodeContentInfo(der::Oid(type).view(), inner);
}

// SignedData with the given [0] certificates contents (absent when nullopt).
Bytes Signed(std::optional<Bytes> certs, bool crls = false) {
  // Fields go in the order SignedData prescribes: version 1, an empty set of digest algorithms,
  // then a content info with only the data OID and no content of its own.
  std::vector<Bytes> f = {der::Integer(1), der::Set({}),
                          der::Sequence({der::Tlv(der::kOid, certs::oids::kPkcs7Data)})};
  if (certs) f.push_back(der::Tlv(der::ContextConstructed(0), *certs));
  // The CRL field has tag [1] and must follow [0]. Its content is one empty SEQUENCE (30 00), not
  // a real CRL, and the WithCrls case still expects the three certificates.
  if (crls) f.push_back(der::Tlv(der::ContextConstructed(1), Bytes{0x30, 0x00}));
  // The empty closing SET holds the signer infos, so the bundle is well formed but signed by
  // nobody.
  f.push_back(der::Set({}));
  return der::Sequence(f);
}

TEST(Pkcs7, OpensslBundles) {
  for (const char* f : {"chain.p7b.der", "chain-crl.p7b.der"}) {
    auto certs = parsePKCS7(ReadFixture(f));
    ASSERT_TRUE(certs.ok()) << f << ": " << certs.error().Message();
    EXPECT_EQ(Ders(*certs), Chain()) << f;
  }
  // A bundle that holds only a CRL is reported as an error with its own text, not as success with
  // an empty list.
  auto crlOnly = parsePKCS7(ReadFixture("crl-only.p7b.der"));
  ASSERT_FALSE(crlOnly.ok());
  EXPECT_EQ(crlOnly.error().Message(), "The PKCS#7 file contains no certificates");
}

TEST(Pkcs7, Structure) {
  Bytes chain;
  for (const Bytes& c : Chain())
    Append(chain, c);
  Bytes good = Info("1.2.840.113549.1.7.2", Signed(chain));
  struct Case {
    const char* name;
    Bytes data;
    const char* error;  // nullptr: the three certificates; "" any parser message
  };
  // These two bytes land behind the finished ContentInfo, outside its declared length, and are
  // expected to be ignored.
  Bytes trailing = good;
  trailing.insert(trailing.end(), {0xde, 0xad});
  // Here the extra byte goes in before Signed computes the lengths, so it lies inside the [0]
  // field. A lone 00 is no complete element, and the parse must fail.
  Bytes twoExtra = chain;
  twoExtra.push_back(0);
  std::vector<Case> cases = {
      {"Certificates", good, nullptr},
      {"WithCrls", Info("1.2.840.113549.1.7.2", Signed(chain, true)), nullptr},
      {"BytesAfterContentInfoIgnored", trailing, nullptr},
      {"DataContentType", Info("1.2.840.113549.1.7.1", Signed(chain)), "not PKCS#7 SignedData"},
      {"NoCertificatesField", Info("1.2.840.113549.1.7.2", Signed(std::nullopt)),
       "The PKCS#7 file contains no certificates"},
      {"EmptyCertificatesField", Info("1.2.840.113549.1.7.2", Signed(Bytes{})),
       "The PKCS#7 file contains no certificates"},
      {"ByteAfterLastCertificate", Info("1.2.840.113549.1.7.2", Signed(twoExtra)), ""},
      {"NoContent", der::Sequence({der::Tlv(der::kOid, certs::oids::kPkcs7SignedData)}), ""},
      {"SignedDataWithoutSignerInfos",
       Info("1.2.840.113549.1.7.2",
            der::Sequence({der::Integer(1), der::Set({}), der::Sequence({})})),
       ""},
      {"NotDer", Bytes{0x30, 0x80, 0x00, 0x00}, ""},
  };
  for (const Case& c : cases) {
    auto r = parsePKCS7(c.data);
    if (c.error == nullptr) {
      ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Message();
      EXPECT_EQ(Ders(*r), Chain()) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      // An empty expected text still requires a failure with some message, but leaves the parser's
      // exact wording open.
      if (*c.error) {
        EXPECT_EQ(r.error().Message(), c.error) << c.name;
      } else {
        EXPECT_FALSE(r.error().Message().empty()) << c.name;
      }
    }
  }
}

TEST(Pkcs7, RecordsRoundTrip) {
  for (const char* f : {"chain.p7b.der", "chain-crl.p7b.der", "crl-only.p7b.der"}) {
    Bytes data = ReadFixture(f);
    auto ci = ParseContentInfo(data);
    ASSERT_TRUE(ci.ok()) << f;
    ASSERT_TRUE(Equal(certs::oids::kPkcs7SignedData, ci->contentType));
    ASSERT_TRUE(ci->content.has_value());
    auto sd = ParseSignedData(ci->content->contents);
    ASSERT_TRUE(sd.ok()) << f << ": " << sd.error().Message();
    // The inner record is re-encoded first and then the outer one, each compared byte for byte, so
    // a field lost or reordered by the parser or the encoder shows up here.
    EXPECT_EQ(EncodeSignedData(*sd), ToBytes(ci->content->contents)) << f;
    EXPECT_EQ(EncodeContentInfo(certs::oids::kPkcs7SignedData, ci->content->contents), data) << f;
    // Two of the three files carry CRLs, crl-only.p7b.der among them. Only chain.p7b.der must
    // leave the optional field unset.
    EXPECT_EQ(sd->crls.has_value(), std::string(f) != "chain.p7b.der") << f;
  }
}

// The reported format follows the outer wrapping: the same bundle is "PKCS#7" as plain DER and
// "PEM" inside PEM text, with equal certificates either way.
TEST(Pkcs7, ThroughParse) {
  Result<Parsed> der = Parse(ReadFixture("chain-crl.p7b.der"), "");
  ASSERT_TRUE(der.ok());
  EXPECT_EQ(der->format.Text(), "PKCS#7");
  EXPECT_EQ(olvanta::testing::CertDers(*der), Chain());
  Result<Parsed> pem = Parse(ReadFixture("chain-crl.p7b.pem"), "");
  ASSERT_TRUE(pem.ok());
  EXPECT_EQ(pem->format.Text(), "PEM");
  EXPECT_EQ(olvanta::testing::CertDers(*pem), Chain());
}

TEST(Pkcs7Robustness, DamagedBundlesEndInAResult) {
  // A damaged bundle may still parse, so success is allowed, but never with an empty list. Parse
  // runs on the same bytes only to show that it returns.
  auto check = [](ByteView data) {
    auto r = parsePKCS7(data);
    if (r.ok()) {
      EXPECT_FALSE(r->empty());
    }
    (void)Parse(data, "");
  };
  // Both strides are 1 with one bit per byte, so a file of n bytes gives n truncations and n
  // flipped copies, 2n calls in all.
  olvanta::testing::ForEachMutation(ReadFixture("chain-crl.p7b.der"), 1, 1, true, check);
}

}  // namespace
}  // namespace olvanta::certs
