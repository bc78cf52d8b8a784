// Everything known about each certificate signature algorithm, one row each:
// the identifiers that name it, its name, the kind of key and the hash it
// verifies with, and whether it is weak. The reader, the signature check,
// the descriptions and the findings all take their facts from here.
#pragma once

#include <array>
#include <string_view>

#include "certs/base/bytes.h"
#include "certs/crypto/digest.h"
#include "certs/keys/oids.h"
#include "certs/mldsa/mldsa.h"
#include "certs/x509/certificate.h"
#include "certs/x509/oids.h"

namespace olvanta::certs {

// The key an algorithm verifies with. kNone: the check never verifies it
// (unknown algorithms, MD2 with RSA, MD5 with RSA).
enum class SignatureFamily { kNone, kRsa, kRsaPss, kEcdsa, kEd25519, kMlDsa, kDsa };

struct SignatureAlgorithmRow {
  SignatureAlgorithm alg;
  // The name the descriptions print; empty for the algorithms that print
  // their number (unknown, and MD2 with RSA, which the reader never yields).
  std::string_view name;
  // The identifiers that name the algorithm whatever their parameters; empty
  // when the reader tells it by its parameters (RSASSA-PSS, Ed25519 without
  // parameters) or never yields it.
  ByteView oid;
  ByteView otherOid;
  SignatureFamily family;
  crypto::Hash hash;         // for RSA, RSA-PSS (with MGF1 of it), ECDSA and DSA
  crypto::MlDsaLevel level;  // for ML-DSA
  bool weak;                 // MD2, MD5 and SHA-1: rejected by modern clients
  bool insecure;             // refused before any computation (MD5)
};

namespace algorithms_internal {
using crypto::Hash;
using crypto::MlDsaLevel;
using F = SignatureFamily;
using A = SignatureAlgorithm;
constexpr MlDsaLevel k44 = MlDsaLevel::k44;
}  // namespace algorithms_internal

// In the order of SignatureAlgorithm's numbers.
inline constexpr std::array<SignatureAlgorithmRow, 20> kSignatureAlgorithms = [] {
  using namespace algorithms_internal;
  return std::array<SignatureAlgorithmRow, 20>{{
      {A::kUnknown, "", {}, {}, F::kNone, Hash::kSha256, k44, false, false},
      {A::kMd2Rsa, "", {}, {}, F::kNone, Hash::kSha256, k44, true, false},
      {A::kMd5Rsa, "MD5-RSA", oids::kMd5Rsa, {}, F::kNone, Hash::kSha256, k44, true, true},
      {A::kSha1Rsa, "SHA1-RSA", oids::kSha1Rsa, oids::kSha1RsaOiw, F::kRsa, Hash::kSha1, k44, true,
       false},
      {A::kSha256Rsa,
       "SHA256-RSA",
       oids::kSha256Rsa,
       {},
       F::kRsa,
       Hash::kSha256,
       k44,
       false,
       false},
      {A::kSha384Rsa,
       "SHA384-RSA",
       oids::kSha384Rsa,
       {},
       F::kRsa,
       Hash::kSha384,
       k44,
       false,
       false},
      {A::kSha512Rsa,
       "SHA512-RSA",
       oids::kSha512Rsa,
       {},
       F::kRsa,
       Hash::kSha512,
       k44,
       false,
       false},
      {A::kDsaSha1, "DSA-SHA1", oids::kDsaSha1, {}, F::kDsa, Hash::kSha1, k44, true, false},
      {A::kDsaSha256,
       "DSA-SHA256",
       oids::kDsaSha256,
       {},
       F::kDsa,
       Hash::kSha256,
       k44,
       false,
       false},
      {A::kEcdsaSha1, "ECDSA-SHA1", oids::kEcdsaSha1, {}, F::kEcdsa, Hash::kSha1, k44, true, false},
      {A::kEcdsaSha256,
       "ECDSA-SHA256",
       oids::kEcdsaSha256,
       {},
       F::kEcdsa,
       Hash::kSha256,
       k44,
       false,
       false},
      {A::kEcdsaSha384,
       "ECDSA-SHA384",
       oids::kEcdsaSha384,
       {},
       F::kEcdsa,
       Hash::kSha384,
       k44,
       false,
       false},
      {A::kEcdsaSha512,
       "ECDSA-SHA512",
       oids::kEcdsaSha512,
       {},
       F::kEcdsa,
       Hash::kSha512,
       k44,
       false,
       false},
      {A::kSha256RsaPss, "SHA256-RSAPSS", {}, {}, F::kRsaPss, Hash::kSha256, k44, false, false},
      {A::kSha384RsaPss, "SHA384-RSAPSS", {}, {}, F::kRsaPss, Hash::kSha384, k44, false, false},
      {A::kSha512RsaPss, "SHA512-RSAPSS", {}, {}, F::kRsaPss, Hash::kSha512, k44, false, false},
      {A::kEd25519, "Ed25519", {}, {}, F::kEd25519, Hash::kSha512, k44, false, false},
      {A::kMlDsa44,
       "ML-DSA-44",
       oids::kMlDsa44,
       {},
       F::kMlDsa,
       Hash::kSha512,
       MlDsaLevel::k44,
       false,
       false},
      {A::kMlDsa65,
       "ML-DSA-65",
       oids::kMlDsa65,
       {},
       F::kMlDsa,
       Hash::kSha512,
       MlDsaLevel::k65,
       false,
       false},
      {A::kMlDsa87,
       "ML-DSA-87",
       oids::kMlDsa87,
       {},
       F::kMlDsa,
       Hash::kSha512,
       MlDsaLevel::k87,
       false,
       false},
  }};
}();

// The row of `alg`.
constexpr const SignatureAlgorithmRow& SignatureAlgorithmInfo(SignatureAlgorithm alg) {
  return kSignatureAlgorithms[static_cast<std::size_t>(alg)];
}

static_assert([] {
  for (std::size_t i = 0; i < kSignatureAlgorithms.size(); ++i)
    if (static_cast<std::size_t>(kSignatureAlgorithms[i].alg) != i) return false;
  return true;
}());

}  // namespace olvanta::certs
