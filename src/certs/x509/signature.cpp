/*
 * Decides whether a signature over given bytes verifies with a public key. Both CheckSignature
 * overloads first run Precheck, which settles the cases that need no computation and otherwise
 * fills in the family, hash and ML-DSA level that select the verifier. One overload passes the raw
 * key values to one-shot crypto calls; the other uses the key object that SignatureKey built once,
 * and goes back to the first for ML-DSA.
 */
#include "certs/x509/signature.h"

#include "certs/crypto/verify.h"
#include "certs/keys/curves.h"
#include "certs/mldsa/mldsa.h"
#include "certs/x509/algorithms.h"

namespace olvanta::certs {

namespace {

using Family = SignatureFamily;

struct AlgorithmInfo {
  Family family;
  crypto::Hash hash;  // unused for Ed25519, ML-DSA and DSA
  // Read only when family is kMlDsa, by KeyFits and the MlDsaVerify call.
  crypto::MlDsaLevel level = crypto::MlDsaLevel::k44;
};

std::optional<AlgorithmInfo> Lookup(SignatureAlgorithm alg) {
  const SignatureAlgorithmRow& row = SignatureAlgorithmInfo(alg);
  if (row.family == Family::kNone) return std::nullopt;
  return AlgorithmInfo{row.family, row.hash, row.level};
}

// An RSA key serves both RSA paddings, but an ML-DSA key must match the level exactly: k65 with a
// kMlDsa44 key is refused. DSA fits no key.
bool KeyFits(Family family, crypto::MlDsaLevel level, PublicKeyKind kind) {
  switch (family) {
    case Family::kRsa:
    case Family::kRsaPss:
      return kind == PublicKeyKind::kRsa;
    case Family::kEcdsa:
      return kind == PublicKeyKind::kEcdsa;
    case Family::kEd25519:
      return kind == PublicKeyKind::kEd25519;
    case Family::kMlDsa:
      return (level == crypto::MlDsaLevel::k44 && kind == PublicKeyKind::kMlDsa44) ||
             (level == crypto::MlDsaLevel::k65 && kind == PublicKeyKind::kMlDsa65) ||
             (level == crypto::MlDsaLevel::k87 && kind == PublicKeyKind::kMlDsa87);
    case Family::kDsa:
    case Family::kNone:
      return false;
  }
  return false;
}

// Folds every result but kVerified into kFailed, so callers cannot tell an unusable key from a bad
// signature.
SignatureCheck FromVerify(crypto::VerifyResult r) {
  return r == crypto::VerifyResult::kVerified ? SignatureCheck::kOk : SignatureCheck::kFailed;
}

// The answer CheckSignature gives before any computation (steps 1 to 3), or
// nullopt when the signature has to be verified; `info` is set then.
std::optional<SignatureCheck> Precheck(SignatureAlgorithm alg, const PublicKey& key,
                                       std::optional<AlgorithmInfo>& info) {
  // Tested before the key is looked at, so an insecure algorithm gives kInsecure even with a key
  // of kind kOther.
  if (SignatureAlgorithmInfo(alg).insecure) return SignatureCheck::kInsecure;
  info = Lookup(alg);
  if (!info) return SignatureCheck::kUnsupported;
  // Must come before KeyFits, which would turn a kOther key into kFailed instead of kUnsupported.
  if (key.kind == PublicKeyKind::kOther || UnverifiableKey(key))
    return SignatureCheck::kUnsupported;
  if (!KeyFits(info->family, info->level, key.kind)) return SignatureCheck::kFailed;
  return std::nullopt;
}

}  // namespace

SignatureCheck CheckSignature(SignatureAlgorithm alg, ByteView tbs, ByteView signature,
                              const PublicKey& key) {
  std::optional<AlgorithmInfo> info;
  if (std::optional<SignatureCheck> early = Precheck(alg, key, info)) return *early;

  switch (info->family) {
    case Family::kRsa:
      return FromVerify(
          crypto::VerifyRsaPkcs1(key.rsaModulus, key.rsaExponent, info->hash, tbs, signature));
    case Family::kRsaPss:
      // The hash is passed twice, for the message and for MGF1; the salt length is its size, 32
      // bytes for SHA-256.
      return FromVerify(crypto::VerifyRsaPss(key.rsaModulus, key.rsaExponent, info->hash,
                                             info->hash, crypto::HashSize(info->hash), tbs,
                                             signature));
    case Family::kEcdsa:
      return FromVerify(crypto::VerifyEcdsa(internal::Info(key.curve).cryptoCurve, key.ecPoint,
                                            info->hash, tbs, signature));
    case Family::kEd25519:
      return FromVerify(crypto::VerifyEd25519(key.raw, tbs, signature));
    case Family::kMlDsa:
      return crypto::MlDsaVerify(info->level, key.raw, tbs, signature) ? SignatureCheck::kOk
                                                                       : SignatureCheck::kFailed;
    // Not reached: Precheck has already returned for both families.
    case Family::kDsa:
    case Family::kNone:
      break;
  }
  return SignatureCheck::kUnsupported;
}

std::optional<SignatureCheck> CheckWithoutVerifying(SignatureAlgorithm alg, const PublicKey& key) {
  std::optional<AlgorithmInfo> info;
  return Precheck(alg, key, info);
}

bool UnverifiableKey(const PublicKey& key) {
  return key.kind == PublicKeyKind::kRsa && crypto::RsaExponentTooLarge(key.rsaExponent);
}

bool Verifiable(SignatureAlgorithm alg) {
  if (SignatureAlgorithmInfo(alg).insecure) return false;
  std::optional<AlgorithmInfo> info = Lookup(alg);
  // DSA is excluded by name because Lookup gives nullopt only for kNone.
  return info && info->family != Family::kDsa;
}

// Stores the address of the key, so a temporary must not be passed.
SignatureKey::SignatureKey(const PublicKey& key) : key_(&key) {
  auto keep = [this](Result<crypto::VerifyKey> k) {
    // A failed build is not reported here; prepared_ stays empty and later checks give kFailed.
    if (k.ok()) prepared_.emplace(std::move(k).value());
  };
  switch (key.kind) {
    case PublicKeyKind::kRsa:
      keep(crypto::VerifyKey::FromRsa(key.rsaModulus, key.rsaExponent));
      break;
    case PublicKeyKind::kEcdsa:
      keep(crypto::VerifyKey::FromEc(internal::Info(key.curve).cryptoCurve, key.ecPoint));
      break;
    case PublicKeyKind::kEd25519:
      keep(crypto::VerifyKey::FromEd25519(key.raw));
      break;
    default:
      break;
  }
}

SignatureCheck CheckSignature(SignatureAlgorithm alg, ByteView tbs, ByteView signature,
                              const SignatureKey& key) {
  std::optional<AlgorithmInfo> info;
  if (std::optional<SignatureCheck> early = Precheck(alg, key.Key(), info)) return *early;
  // ML-DSA keys are never prepared, so without this branch the empty prepared_ below would fail
  // even a good signature.
  if (info->family == Family::kMlDsa || info->family == Family::kDsa)
    return CheckSignature(alg, tbs, signature, key.Key());
  // The one-shot forms answer kUnusableKey for a key they cannot build.
  if (!key.prepared_) return SignatureCheck::kFailed;
  // Precheck has matched the key's kind to the family, so the prepared key is of the type the
  // chosen call needs.
  const crypto::VerifyKey& k = *key.prepared_;
  switch (info->family) {
    case Family::kRsa:
      return FromVerify(k.VerifyRsaPkcs1(info->hash, tbs, signature));
    case Family::kRsaPss:
      return FromVerify(
          k.VerifyRsaPss(info->hash, info->hash, crypto::HashSize(info->hash), tbs, signature));
    case Family::kEcdsa:
      return FromVerify(k.VerifyEcdsa(info->hash, tbs, signature));
    case Family::kEd25519:
      return FromVerify(k.VerifyEd25519(tbs, signature));
    case Family::kMlDsa:
    case Family::kDsa:
    case Family::kNone:
      break;
  }
  return SignatureCheck::kUnsupported;
}

bool IsSelfSigned(const Certificate& cert) {
  // The cheap name comparison spares the signature check for most issued certificates. Equal names
  // alone are not enough: a certificate signed by another key of the same name gives false, as
  // does an MD5-RSA one, whose answer is kInsecure.
  if (!Equal(cert.Issuer().der, cert.Subject().der)) return false;
  return CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), cert.PublicKeyValue()) ==
         SignatureCheck::kOk;
}

}  // namespace olvanta::certs
