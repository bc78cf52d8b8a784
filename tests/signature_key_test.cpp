// SignatureKey: a key prepared once answers every signature check exactly as
// CheckSignature with the key itself does (and CheckWithoutVerifying, where
// it answers, agrees), for every certificate of the
// signature fixtures checked under every fixture's key (RSA PKCS#1 and PSS,
// ECDSA on four curves, Ed25519, ML-DSA, DSA, MD5, keys of other families)
// and under keys that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "certs/read/read.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

std::vector<CertPtr> FixtureCertificates() {
  std::vector<CertPtr> out;
  for (const char* dir : {"sigalgs", "x509/certs"}) {
    for (const auto& entry : std::filesystem::directory_iterator(olvanta::testing::TestData(dir))) {
      if (entry.path().extension() != ".pem") continue;
      auto parsed = Parse(olvanta::testing::ReadFileBytes(entry.path().string()), "");
      if (!parsed.ok()) continue;
      out.insert(out.end(), parsed->certificates.begin(), parsed->certificates.end());
    }
  }
  return out;
}

TEST(SignatureKey, AnswersAsCheckSignature) {
  const std::vector<CertPtr> certs = FixtureCertificates();
  ASSERT_GT(certs.size(), 40u);

  std::vector<PublicKey> keys;
  for (const CertPtr& c : certs)
    keys.push_back(c->PublicKeyValue());
  PublicKey evenModulus = certs[0]->PublicKeyValue();
  evenModulus.kind = PublicKeyKind::kRsa;
  evenModulus.rsaModulus = Bytes(256, 0xfe);
  evenModulus.rsaExponent = Bytes{1, 0, 1};
  PublicKey offCurve;
  offCurve.kind = PublicKeyKind::kEcdsa;
  offCurve.curve = Curve::kP256;
  offCurve.ecPoint = Bytes(65, 0x01);
  offCurve.ecPoint[0] = 0x04;
  PublicKey shortEd;
  shortEd.kind = PublicKeyKind::kEd25519;
  shortEd.raw = Bytes(31, 7);
  keys.insert(keys.end(), {evenModulus, offCurve, shortEd, PublicKey{}});

  std::map<SignatureCheck, int> seen;
  int early = 0;
  for (const PublicKey& key : keys) {
    const SignatureKey prepared(key);
    EXPECT_EQ(&prepared.Key(), &key);
    for (const CertPtr& c : certs) {
      const SignatureCheck want = CheckSignature(c->SigAlg(), c->TbsDer(), c->Signature(), key);
      ASSERT_EQ(CheckSignature(c->SigAlg(), c->TbsDer(), c->Signature(), prepared), want)
          << CertificateID(*c);
      ++seen[want];
      // The answers known without verifying are the answers, and an
      // algorithm that is not Verifiable verifies under no key.
      if (std::optional<SignatureCheck> r = CheckWithoutVerifying(c->SigAlg(), key)) {
        EXPECT_EQ(*r, want) << CertificateID(*c);
        ++early;
      }
      if (!Verifiable(c->SigAlg())) {
        EXPECT_NE(want, SignatureCheck::kOk) << CertificateID(*c);
      }
    }
  }
  EXPECT_GT(early, 0);
  // Every kind of answer was compared.
  for (SignatureCheck r : {SignatureCheck::kOk, SignatureCheck::kFailed,
                           SignatureCheck::kUnsupported, SignatureCheck::kInsecure})
    EXPECT_GT(seen[r], 0);
}

// Keys prepared on many threads at once (EC keys share their curve's
// parameters, built once) verify as keys prepared alone.
TEST(SignatureKey, PreparedOnManyThreads) {
  const std::vector<CertPtr> certs = FixtureCertificates();
  std::vector<std::pair<CertPtr, SignatureCheck>> cases;
  for (const CertPtr& c : certs)
    cases.emplace_back(
        c, CheckSignature(c->SigAlg(), c->TbsDer(), c->Signature(), c->PublicKeyValue()));
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (const auto& [c, want] : cases) {
          const SignatureKey key(c->PublicKeyValue());
          if (CheckSignature(c->SigAlg(), c->TbsDer(), c->Signature(), key) != want) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace olvanta::certs
