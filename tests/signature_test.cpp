// The signature check and the identifiers: certificates signed by OpenSSL,
// pyca/cryptography and five ML-DSA implementations, and the order of the
// check's steps.

#include "certs/x509/signature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "certs/codec/pem.h"
#include "certs/der/der.h"
#include "certs/json/json.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "test_certs.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using ::olvanta::testing::External;
using ::olvanta::testing::LoadCertificate;
using ::olvanta::testing::ReadFileBytes;
using ::olvanta::testing::ReadFileText;
using ::olvanta::testing::TestData;

// Checks the certificate under its own key and looks at nothing else, the names included. kOk from
// here is therefore not the same as IsSelfSigned, which also wants issuer and subject to be
// encoded alike.
SignatureCheck Self(const Certificate& c) {
  return CheckSignature(c.SigAlg(), c.TbsDer(), c.Signature(), c.PublicKeyValue());
}

// ---- Generated certificates, one per algorithm -------------------------------

struct SignedFixture {
  // Base name of a file in x509/certs, without ".pem". It also becomes the test's name, so it must
  // be unique in the list.
  const char* file;
  SignatureAlgorithm alg;
};

class SignedFixtures : public ::testing::TestWithParam<SignedFixture> {};

// The untouched certificate has to pass first. Only then does each kFailed below come from the one
// input that was changed, as the other arguments stay the same.
TEST_P(SignedFixtures, VerifyAndDetectTampering) {
  CertPtr c = LoadCertificate(TestData(std::string("x509/certs/") + GetParam().file + ".pem"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->SigAlg(), GetParam().alg);
  EXPECT_EQ(Self(*c), SignatureCheck::kOk);
  EXPECT_TRUE(IsSelfSigned(*c));

  // Algorithm, TBS, signature and key are passed to CheckSignature separately, so the altered TBS
  // need not parse as a certificate any more. A TBS of 700 bytes, for example, has the lowest bit
  // of byte 350 flipped.
  Bytes tbs = ToBytes(c->TbsDer());
  tbs[tbs.size() / 2] ^= 0x01;
  EXPECT_EQ(CheckSignature(c->SigAlg(), tbs, c->Signature(), c->PublicKeyValue()),
            SignatureCheck::kFailed);
  // An ECDSA signature is a DER sequence of two integers, so the middle byte may belong to a
  // number or to the encoding around it. Both kinds of damage must give kFailed; a malformed
  // signature has no answer of its own.
  Bytes sig = ToBytes(c->Signature());
  sig[sig.size() / 2] ^= 0x01;
  EXPECT_EQ(CheckSignature(c->SigAlg(), c->TbsDer(), sig, c->PublicKeyValue()),
            SignatureCheck::kFailed);
  // An empty signature counts as a wrong one: the algorithm is supported and the key fits it, so
  // the answer is kFailed and not kUnsupported.
  EXPECT_EQ(CheckSignature(c->SigAlg(), c->TbsDer(), {}, c->PublicKeyValue()),
            SignatureCheck::kFailed);
}

// An ECDSA algorithm names only the hash, and the curve comes from the key. That is why
// kEcdsaSha256 stands beside both the P-224 and the P-256 fixture.
INSTANTIATE_TEST_SUITE_P(
    Signature, SignedFixtures,
    ::testing::Values(SignedFixture{"sig-rsa-sha1", SignatureAlgorithm::kSha1Rsa},
                      SignedFixture{"sig-rsa-sha256", SignatureAlgorithm::kSha256Rsa},
                      SignedFixture{"sig-rsa-sha384", SignatureAlgorithm::kSha384Rsa},
                      SignedFixture{"sig-rsa-sha512", SignatureAlgorithm::kSha512Rsa},
                      SignedFixture{"sig-rsa-pss-sha256", SignatureAlgorithm::kSha256RsaPss},
                      SignedFixture{"sig-rsa-pss-sha384", SignatureAlgorithm::kSha384RsaPss},
                      SignedFixture{"sig-rsa-pss-sha512", SignatureAlgorithm::kSha512RsaPss},
                      SignedFixture{"sig-ecdsa-p224-sha256", SignatureAlgorithm::kEcdsaSha256},
                      SignedFixture{"sig-ecdsa-p256-sha1", SignatureAlgorithm::kEcdsaSha1},
                      SignedFixture{"sig-ecdsa-p256-sha256", SignatureAlgorithm::kEcdsaSha256},
                      SignedFixture{"sig-ecdsa-p384-sha384", SignatureAlgorithm::kEcdsaSha384},
                      SignedFixture{"sig-ecdsa-p521-sha512", SignatureAlgorithm::kEcdsaSha512},
                      SignedFixture{"sig-ed25519", SignatureAlgorithm::kEd25519},
                      SignedFixture{"names", SignatureAlgorithm::kEd25519}),
    [](const ::testing::TestParamInfo<SignedFixture>& i) {
      std::string n = i.param.file;
      // GoogleTest accepts only letters, digits and underscores in parameter names, so
      // "sig-rsa-sha1" becomes "sig_rsa_sha1".
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

TEST(Signature, Md5IsInsecureEvenWhenValid) {
  CertPtr c = LoadCertificate(TestData("x509/certs/sig-rsa-md5.pem"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->SigAlg(), SignatureAlgorithm::kMd5Rsa);
  // kInsecure is kept apart from kFailed, and IsSelfSigned does not count it as a verified
  // signature.
  EXPECT_EQ(Self(*c), SignatureCheck::kInsecure);
  EXPECT_FALSE(IsSelfSigned(*c));
}

// One leaf signature is checked under three keys: the issuer's, the leaf's own and that of an
// unrelated certificate. Only the issuer's may verify it.
TEST(Signature, IssuedCertificate) {
  CertPtr root = LoadCertificate(TestData("x509/certs/root-rsa.pem"));
  CertPtr leaf = LoadCertificate(TestData("x509/certs/leaf-rsa-signed.pem"));
  ASSERT_TRUE(root && leaf);
  EXPECT_TRUE(IsSelfSigned(*root));
  EXPECT_FALSE(IsSelfSigned(*leaf));
  EXPECT_EQ(
      CheckSignature(leaf->SigAlg(), leaf->TbsDer(), leaf->Signature(), root->PublicKeyValue()),
      SignatureCheck::kOk);
  // The leaf's own key is an EC key: another family.
  EXPECT_EQ(Self(*leaf), SignatureCheck::kFailed);
  // Another RSA key of the same size.
  CertPtr other = LoadCertificate(TestData("x509/certs/sig-rsa-sha384.pem"));
  ASSERT_TRUE(other);
  // This key is of the kind the algorithm needs, so the refusal has to come from verifying the
  // signature, not from comparing key families as with the EC key above.
  EXPECT_EQ(
      CheckSignature(leaf->SigAlg(), leaf->TbsDer(), leaf->Signature(), other->PublicKeyValue()),
      SignatureCheck::kFailed);
}

// Issuer and subject that read alike but are encoded differently (the CN
// as PrintableString and as UTF8String): the signature verifies with the
// certificate's own key, yet it is not self-signed.
TEST(Signature, SelfSignedNeedsEqualNameEncodings) {
  CertPtr c = LoadCertificate(TestData("x509/certs/names-encoded-apart.pem"));
  ASSERT_TRUE(c);
  // Compares the decoded text of the first attribute in the last RDN. Equal text here, together
  // with kOk below, leaves the differing encodings as the reason why IsSelfSigned says no.
  EXPECT_EQ(c->Issuer().rdns.back()[0].text, c->Subject().rdns.back()[0].text);
  EXPECT_EQ(Self(*c), SignatureCheck::kOk);
  EXPECT_FALSE(IsSelfSigned(*c));
}

// ---- External certificates -------------------------------------------------

// Every self-issued certificate of the corpus that OpenSSL checked: a
// signature OpenSSL accepts verifies here too when its algorithm and key are
// supported, and one it rejects never verifies.
TEST(Signature, SelfSignaturesAgreeWithOpenSsl) {
  std::stringstream lines(ReadFileText(TestData("x509/openssl_view.tsv")));
  std::string line;
  int agreed = 0, rejected = 0;
  while (std::getline(lines, line)) {
    std::string path = line.substr(0, line.find('\t'));
    // The path is the first column and the verdict the last; columns between them are ignored. In
    // a line without a tab, rfind gives npos and npos + 1 wraps to 0, so the verdict is the whole
    // line and the next test skips it.
    std::string verdict = line.substr(line.rfind('\t') + 1);
    if (verdict != "ok" && verdict != "bad") continue;
    SCOPED_TRACE(path);
    // rfind with position 0 can match only at the start, so this is a prefix test. "ext:a/b.pem"
    // is looked up as a/b.pem among the external files, any other path below x509/.
    path = path.rfind("ext:", 0) == 0 ? External(path.substr(4)) : TestData("x509/" + path);
    Bytes data = ReadFileBytes(path);
    std::vector<codec::PemBlock> blocks = codec::FindPemBlocks(data);
    // A file with no PEM block is taken as DER as it stands; of several blocks only the first is
    // used.
    if (!blocks.empty()) data = blocks[0].data;
    auto c = ParseCertificate(data);
    if (!c.ok()) continue;  // the reader's refusals are tested elsewhere
    const SignatureAlgorithm alg = (*c)->SigAlg();
    // An "ok" row is held to kOk only if this is true, otherwise it enters neither count. MD5, for
    // instance, answers kInsecure however good the signature is. "bad" rows get no such exemption,
    // since an unsupported algorithm must not yield kOk either.
    const bool supported =
        alg != SignatureAlgorithm::kUnknown && alg != SignatureAlgorithm::kMd5Rsa &&
        alg != SignatureAlgorithm::kDsaSha1 && alg != SignatureAlgorithm::kDsaSha256 &&
        (*c)->PublicKeyValue().kind != PublicKeyKind::kOther;
    const SignatureCheck got = Self(**c);
    if (verdict == "ok" && supported) {
      EXPECT_EQ(got, SignatureCheck::kOk);
      // The signature is expected to verify at this point, so IsSelfSigned has to depend on the
      // names alone, compared as DER bytes.
      EXPECT_EQ(IsSelfSigned(**c), Equal((*c)->Issuer().der, (*c)->Subject().der));
      ++agreed;
    } else if (verdict == "bad") {
      EXPECT_NE(got, SignatureCheck::kOk);
      EXPECT_FALSE(IsSelfSigned(**c));
      ++rejected;
    }
  }
  // Rows are skipped in several places above, so an empty table or a parser that refuses
  // everything would otherwise pass without checking anything.
  EXPECT_GT(agreed, 60);
  EXPECT_GT(rejected, 5);
}

TEST(Signature, NotableExternalCases) {
  struct Case {
    const char* file;
    SignatureCheck want;
  };
  // kUnsupported says nothing about whether a signature is good, only that it was not judged.
  // kFailed in the last two rows means that it was judged and does not match.
  const Case cases[] = {
      // SHA-1 is accepted.
      {"x509/accvraiz1.pem", SignatureCheck::kOk},
      {"x509/ed25519/root-ed25519.pem", SignatureCheck::kOk},
      // NULL parameters after ecdsa-with-SHA256.
      {"_newer-upstream/x509/custom/ecdsa_null_alg.pem", SignatureCheck::kOk},
      {"_newer-upstream/x509/custom/rsa_pss_sha256_no_null.pem", SignatureCheck::kOk},
      // PSS with a 20-byte salt is no recognised algorithm.
      {"_newer-upstream/x509/custom/ca/rsae_ca.pem", SignatureCheck::kUnsupported},
      {"x509/custom/rsa_pss.pem", SignatureCheck::kUnsupported},
      {"x509/verisign_md2_root.pem", SignatureCheck::kUnsupported},
      {"x509/custom/dsa_selfsigned_ca.pem", SignatureCheck::kUnsupported},
      {"_newer-upstream/x509/custom/dsa_null_alg_params.pem", SignatureCheck::kUnsupported},
      {"x509/ed448/root-ed448.pem", SignatureCheck::kUnsupported},
      // Edited after signing.
      {"_newer-upstream/x509/custom/malformed-san.pem", SignatureCheck::kFailed},
      {"_newer-upstream/x509/custom/name_attribute_unsupported_tag.pem", SignatureCheck::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CertPtr cert = LoadCertificate(External(std::string("pyca-cryptography-vectors/") + c.file));
    // A file that cannot be loaded ends the whole test here, while a wrong answer below is
    // recorded and the loop goes on.
    ASSERT_TRUE(cert);
    EXPECT_EQ(Self(*cert), c.want);
  }
}

TEST(Signature, MlDsaTrustAnchors) {
  std::vector<std::string> files;
  for (const char* level : {"44", "65", "87"})
    files.push_back(External(std::string("lamps-mldsa-certificates/ML-DSA-") + level + ".crt"));
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(External("ietf-hackathon-pqc-certificates")))
    if (e.path().string().ends_with("_ta.der")) files.push_back(e.path().string());
  // Three files come from the levels above, so the folder walk must find exactly 15. A trust
  // anchor missing from the corpus, or added to it, shows up here.
  ASSERT_EQ(files.size(), 18u);
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    CertPtr c = LoadCertificate(f);
    ASSERT_TRUE(c);
    const PublicKeyKind kind = c->PublicKeyValue().kind;
    // Algorithm and key must be of the same ML-DSA level. Any other algorithm is reported by name,
    // and the remaining checks still run.
    switch (c->SigAlg()) {
      case SignatureAlgorithm::kMlDsa44:
        EXPECT_EQ(kind, PublicKeyKind::kMlDsa44);
        break;
      case SignatureAlgorithm::kMlDsa65:
        EXPECT_EQ(kind, PublicKeyKind::kMlDsa65);
        break;
      case SignatureAlgorithm::kMlDsa87:
        EXPECT_EQ(kind, PublicKeyKind::kMlDsa87);
        break;
      default:
        ADD_FAILURE() << SignatureAlgorithmName(c->SigAlg());
    }
    EXPECT_TRUE(IsSelfSigned(*c));
    Bytes tbs = ToBytes(c->TbsDer());
    // Changing the very last byte shows that the signature covers the TBS to its end.
    tbs[tbs.size() - 1] ^= 0x80;
    EXPECT_EQ(CheckSignature(c->SigAlg(), tbs, c->Signature(), c->PublicKeyValue()),
              SignatureCheck::kFailed);
    // No KeyID: ML-DSA keys have no re-encoding here.
    EXPECT_EQ(KeyID(c->PublicKeyValue()), "");
  }
}

// ---- The order of the steps --------------------------------------------------

TEST(Signature, StepOrder) {
  CertPtr rsa = LoadCertificate(TestData("x509/certs/sig-rsa-sha256.pem"));
  CertPtr ec = LoadCertificate(TestData("x509/certs/sig-ecdsa-p256-sha256.pem"));
  CertPtr ed = LoadCertificate(TestData("x509/certs/sig-ed25519.pem"));
  CertPtr ml44 = LoadCertificate(External("lamps-mldsa-certificates/ML-DSA-44.crt"));
  CertPtr ml65 = LoadCertificate(External("lamps-mldsa-certificates/ML-DSA-65.crt"));
  ASSERT_TRUE(rsa && ec && ed && ml44 && ml65);
  // This key has a kind and an OID but no key numbers, so the answers expected with it must be
  // reached without any verification.
  PublicKey dsa;
  dsa.kind = PublicKeyKind::kOther;
  dsa.algorithmOid = "1.2.840.10040.4.1";
  using A = SignatureAlgorithm;
  using R = SignatureCheck;
  struct Case {
    const char* name;
    A alg;
    // Neither pointer owns anything: both refer to the certificates held above or to the local DSA
    // key, which outlive the table.
    const Certificate* signedBy;  // whose TBS and signature
    const PublicKey* key;
    R want;
  };
  // The rows fix which reason wins when several apply. MD5 is refused before the key is looked at.
  // A kOther key makes an RSA algorithm kUnsupported, whereas an EC key makes it kFailed. A DSA
  // algorithm with an RSA key is kFailed, so the mismatch is noticed before DSA itself is turned
  // down. The last row uses the matching algorithm and key, which shows that the RSA failures
  // above it are not the fixture's fault.
  const Case cases[] = {
      {"Md5BeforeKeyKind", A::kMd5Rsa, rsa.get(), &dsa, R::kInsecure},
      {"Md5WithRsaKey", A::kMd5Rsa, rsa.get(), &rsa->PublicKeyValue(), R::kInsecure},
      {"Unknown", A::kUnknown, rsa.get(), &rsa->PublicKeyValue(), R::kUnsupported},
      {"Md2", A::kMd2Rsa, rsa.get(), &rsa->PublicKeyValue(), R::kUnsupported},
      {"DsaAlgorithmRsaKey", A::kDsaSha256, rsa.get(), &rsa->PublicKeyValue(), R::kFailed},
      {"DsaAlgorithmDsaKey", A::kDsaSha1, rsa.get(), &dsa, R::kUnsupported},
      {"RsaAlgorithmDsaKey", A::kSha256Rsa, rsa.get(), &dsa, R::kUnsupported},
      {"RsaAlgorithmEcKey", A::kSha256Rsa, rsa.get(), &ec->PublicKeyValue(), R::kFailed},
      {"EcdsaAlgorithmRsaKey", A::kEcdsaSha256, ec.get(), &rsa->PublicKeyValue(), R::kFailed},
      {"Ed25519AlgorithmEcKey", A::kEd25519, ed.get(), &ec->PublicKeyValue(), R::kFailed},
      {"PssOverPkcs1Signature", A::kSha256RsaPss, rsa.get(), &rsa->PublicKeyValue(), R::kFailed},
      {"Pkcs1OtherHash", A::kSha384Rsa, rsa.get(), &rsa->PublicKeyValue(), R::kFailed},
      {"MlDsa44WithMlDsa65Key", A::kMlDsa44, ml44.get(), &ml65->PublicKeyValue(), R::kFailed},
      {"MlDsa65AlgorithmMlDsa44Key", A::kMlDsa65, ml44.get(), &ml44->PublicKeyValue(), R::kFailed},
      {"MlDsaAlgorithmEd25519Key", A::kMlDsa44, ml44.get(), &ed->PublicKeyValue(), R::kFailed},
      {"Correct", A::kSha256Rsa, rsa.get(), &rsa->PublicKeyValue(), R::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The algorithm comes from the row and not from the certificate, which is how a signature gets
    // checked under an algorithm it was not made with.
    EXPECT_EQ(CheckSignature(c.alg, c.signedBy->TbsDer(), c.signedBy->Signature(), *c.key), c.want);
  }
}

// ---- Identifiers ----------------------------------------------------------------

TEST(Identity, Fingerprint) {
  // 0x0a shows that a leading zero is kept and that letters are upper case. Three bytes give eight
  // characters, as colons stand only between pairs.
  const std::uint8_t bytes[] = {0x00, 0x0a, 0xff};
  EXPECT_EQ(Fingerprint(bytes), "00:0A:FF");
  EXPECT_EQ(Fingerprint({}), "");
}

TEST(Identity, KeyIdOfPrivateKeyMatchesCertificate) {
  struct Pair {
    const char* cert;
    const char* key;
  };
  for (const Pair& p : {Pair{"root-rsa", "rsa2048"}, Pair{"leaf-rsa-signed", "p256"},
                        Pair{"sig-ecdsa-p521-sha512", "p521"}, Pair{"sig-ed25519", "ed25519"}}) {
    SCOPED_TRACE(p.cert);
    CertPtr c = LoadCertificate(TestData(std::string("x509/certs/") + p.cert + ".pem"));
    ASSERT_TRUE(c);
    Bytes keyPem = ReadFileBytes(TestData(std::string("x509/keys/") + p.key + ".pem"));
    // parseKey gets the decoded contents of the first PEM block. With no block, at(0) throws,
    // which fails the test instead of reading past the end.
    auto key = parseKey(codec::FindPemBlocks(keyPem).at(0).data);
    ASSERT_TRUE(key.ok());
    EXPECT_TRUE(SamePublicKey((*key)->Public(), c->PublicKeyValue()));
    // The two IDs are reached by separate routes, one from the private key's public half and one
    // from the parsed certificate.
    EXPECT_EQ(KeyID((*key)->Public()), KeyID(c->PublicKeyValue()));
    EXPECT_EQ(KeyID(c->PublicKeyValue()).size(), 64u);
  }
  PublicKey other;
  // An empty ID identifies no key: a key without a kind gives it, and so do the ML-DSA keys above.
  // Code that matches keys by KeyID has to rule it out first.
  EXPECT_EQ(KeyID(other), "");
}

TEST(Identity, CertificateIdIsTheSameForPemAndDer) {
  CertPtr fromPem = LoadCertificate(TestData("x509/certs/root-rsa.pem"));
  ASSERT_TRUE(fromPem);
  // The second certificate is parsed from the DER of the first, so any difference in the ID could
  // come only from the PEM wrapping.
  auto fromDer = ParseCertificate(fromPem->Der());
  ASSERT_TRUE(fromDer.ok());
  EXPECT_EQ(CertificateID(**fromDer), CertificateID(*fromPem));
  EXPECT_EQ(CertificateID(*fromPem).size(), 64u);
  // npos means that no other character was found. The ID is plain lower-case hex, unlike
  // Fingerprint with its capitals and colons.
  EXPECT_EQ(CertificateID(*fromPem).find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace olvanta::certs
