// Certificate signature checks: the one verifier behind every "signed by" and
// "self-signed" test.
#pragma once

#include <optional>

#include "certs/base/bytes.h"
#include "certs/crypto/verify.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

enum class SignatureCheck {
  kOk,           // the signature verifies
  kUnsupported,  // unknown algorithm, or a key kind that cannot be used (DSA, ...)
  kInsecure,     // MD5-RSA, refused before any computation
  kFailed,       // key of another family, unusable key value, or a bad signature
};

// Checks `signature` over `tbs` (the complete TBSCertificate DER) with `key`:
//  1. kUnknown (and kMd2Rsa) give kUnsupported; kMd5Rsa gives kInsecure.
//     SHA-1 algorithms are accepted.
//  2. A key of kind kOther (DSA, RSASSA-PSS keys, unknown curves, ...) gives
//     kUnsupported, whatever the algorithm; so DSA signatures never verify.
//     So does an RSA key whose public exponent is longer than
//     crypto::kMaxRsaExponentBits (UnverifiableKey), before any computation.
//  3. The key must be of the algorithm's family (RSA for PKCS#1 v1.5 and
//     PSS, ECDSA, Ed25519, ML-DSA of the same parameter set), else kFailed.
//  4. RSA PKCS#1 v1.5 over the hash; RSA-PSS with MGF1 of the same hash and
//     a salt as long as the hash; ECDSA with a DER signature over the hash;
//     Ed25519 over the unhashed bytes; ML-DSA (FIPS 204, pure, empty
//     context). Anything that does not verify gives kFailed.
// Pure; safe on any thread.
SignatureCheck CheckSignature(SignatureAlgorithm alg, ByteView tbs, ByteView signature,
                              const PublicKey& key);

// The answer CheckSignature gives for `alg` and `key` by steps 1 to 3 alone
// (kInsecure, kUnsupported, or kFailed for a key of another family), or
// nullopt when only verifying the signature can tell.
std::optional<SignatureCheck> CheckWithoutVerifying(SignatureAlgorithm alg, const PublicKey& key);

// True for a key CheckSignature never verifies with, whatever the algorithm:
// an RSA key whose public exponent is longer than crypto::kMaxRsaExponentBits.
bool UnverifiableKey(const PublicKey& key);

// False when CheckSignature answers kOk for no key at all: unknown
// algorithms, MD2-RSA and MD5-RSA, and DSA.
bool Verifiable(SignatureAlgorithm alg);

// A certificate's public key prepared once for many signature checks: RSA,
// ECDSA and Ed25519 keys are turned into their OpenSSL form when it is built
// (a key that cannot be used is remembered as such); other kinds are kept as
// they are. Checks through it give exactly the answers CheckSignature gives
// for the key itself. Keeps a reference to `key`, which must outlive it.
// Immutable after construction; safe to share between threads.
class SignatureKey {
 public:
  explicit SignatureKey(const PublicKey& key);

  const PublicKey& Key() const { return *key_; }

 private:
  friend SignatureCheck CheckSignature(SignatureAlgorithm, ByteView, ByteView, const SignatureKey&);
  const PublicKey* key_;
  std::optional<crypto::VerifyKey> prepared_;  // empty for other kinds and unusable keys
};

// CheckSignature with a prepared key: the same answer as
// CheckSignature(alg, tbs, signature, key.Key()).
SignatureCheck CheckSignature(SignatureAlgorithm alg, ByteView tbs, ByteView signature,
                              const SignatureKey& key);

// True when the issuer name's DER equals the subject name's byte for byte
// and the certificate's signature verifies with its own public key.
bool IsSelfSigned(const Certificate& cert);

}  // namespace olvanta::certs
