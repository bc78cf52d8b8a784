// Inputs crafted to make one step cost far more than its size suggests: object
// identifiers with arcs of many kilobytes and RSA keys with huge public
// exponents. Each is refused or set aside before the costly work, and the
// real-world neighbours of each shape (UUID arcs, the usual exponents) keep
// their answers. The fixtures come from tests/testdata/hostile/*.py.
#include <gtest/gtest.h>

#include <map>

#include "certs/analysis/analyze.h"
#include "certs/analysis/describe.h"
#include "certs/crypto/verify.h"
#include "certs/read/read.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using ::olvanta::testing::ReadFileBytes;
using ::olvanta::testing::TestData;

constexpr char kUuidOid[] = "2.25.329800735698586629295641978511506172918";

class LongOidArc : public ::testing::TestWithParam<const char*> {};

// Printing such an arc took seconds (a name's arc on every analysis); the
// certificate is malformed instead, and so is the file.
TEST_P(LongOidArc, IsMalformed) {
  const Bytes der = ReadFileBytes(TestData(std::string("hostile/") + GetParam()));
  EXPECT_FALSE(ParseCertificate(der).ok());
  auto parsed = Parse(der, "");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().Message(),
            "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12 (.pfx/.p12) "
            "certificates and unencrypted private keys");
}

INSTANTIATE_TEST_SUITE_P(Hostile, LongOidArc,
                         ::testing::Values("long-arc-eku.der", "long-arc-name.der"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.')) == "long-arc-eku" ? "InEku"
                                                                                   : "InName";
                         });

TEST(LongOidArc, UuidArcsStillPrintExactly) {
  auto cert = ParseCertificate(ReadFileBytes(TestData("hostile/uuid-arcs.der")));
  ASSERT_TRUE(cert.ok()) << cert.error().Message();
  ASSERT_TRUE((*cert)->Eku());
  EXPECT_EQ((*cert)->Eku()->unknownOids, std::vector<std::string>{kUuidOid});
  const CertificateInfo d = Describe(**cert, Instant::FromUnix(1780272000), 30);
  // The UTF8String "uuid" is written again as the PrintableString 13 04 ...
  EXPECT_EQ(d.subject, std::string("CN=UUID arcs,") + kUuidOid + "=#130475756964");
}

std::shared_ptr<const Parsed> ParseFixture(const std::string& name) {
  auto parsed = Parse(ReadFileBytes(TestData("hostile/" + name)), "");
  EXPECT_TRUE(parsed.ok()) << name;
  return parsed.ok() ? std::make_shared<const Parsed>(std::move(parsed).value()) : nullptr;
}

// The exponents real keys use, and one of exactly the longest length
// accepted, still verify their roots' signatures (made by the generator with
// plain integers, not with this code).
TEST(LargeRsaExponent, UsualExponentsVerify) {
  auto parsed = ParseFixture("usual-exponents.pem");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->certificates.size(), 4u);
  for (const CertPtr& c : parsed->certificates) {
    const PublicKey& key = c->PublicKeyValue();
    EXPECT_FALSE(UnverifiableKey(key)) << HexLower(key.rsaExponent);
    EXPECT_TRUE(IsSelfSigned(*c)) << HexLower(key.rsaExponent);
    EXPECT_TRUE(crypto::VerifyKey::FromRsa(key.rsaModulus, key.rsaExponent).ok());
  }
  EXPECT_EQ(BitLength(parsed->certificates[3]->PublicKeyValue().rsaExponent), 64);
}

// A 3,071-bit exponent: no signature made with the key is checked, neither the
// root's own nor those of the leaves under it, and the analysis says why on
// the root rather than calling the leaves' signatures wrong.
TEST(LargeRsaExponent, KeyCannotVerify) {
  auto parsed = ParseFixture("large-exponent-issuer.pem");
  ASSERT_TRUE(parsed);
  ASSERT_GT(parsed->certificates.size(), 1u);
  const CertPtr& root = parsed->certificates[0];
  const PublicKey& key = root->PublicKeyValue();
  ASSERT_EQ(key.kind, PublicKeyKind::kRsa);
  EXPECT_EQ(BitLength(key.rsaExponent), 3071);
  EXPECT_TRUE(UnverifiableKey(key));
  auto prepared = crypto::VerifyKey::FromRsa(key.rsaModulus, key.rsaExponent);
  ASSERT_FALSE(prepared.ok());
  EXPECT_TRUE(prepared.error().Is(crypto::ErrUnusableKey));
  EXPECT_FALSE(IsSelfSigned(*root));
  const SignatureKey rootKey(key);
  for (const CertPtr& leaf : parsed->certificates) {
    EXPECT_EQ(CheckSignature(leaf->SigAlg(), leaf->TbsDer(), leaf->Signature(), key),
              SignatureCheck::kUnsupported);
    EXPECT_EQ(CheckSignature(leaf->SigAlg(), leaf->TbsDer(), leaf->Signature(), rootKey),
              SignatureCheck::kUnsupported);
    EXPECT_EQ(CheckWithoutVerifying(leaf->SigAlg(), key), SignatureCheck::kUnsupported);
  }

  const Analysis a =
      Analyze({{"large-exponent-issuer.pem", parsed}}, Instant::FromUnix(1780272000), 30);
  std::map<std::string, int> codes;
  for (const Finding& f : a.findings) {
    ++codes[f.code];
    if (f.code == "signature-unverified") {
      EXPECT_EQ(f.certificateId, CertificateID(*root));
      EXPECT_EQ(f.detail,
                "Signatures of RSA keys with a public exponent of more than 64 bits cannot be "
                "verified by this application. This certificate is not accepted as a verified "
                "issuer or self-signed root.");
    }
  }
  EXPECT_EQ(codes["signature-unverified"], 1);
  EXPECT_EQ(codes["signature-mismatch"], 0);
  EXPECT_EQ(codes["chain-complete"], 0);
}

}  // namespace
}  // namespace olvanta::certs
