// Certificate signature checks: the one verifier behind every "signed by" and
// "self-signed" test.
#pragma once

#include "certs/base/bytes.h"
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
//  3. The key must be of the algorithm's family (RSA for PKCS#1 v1.5 and
//     PSS, ECDSA, Ed25519, ML-DSA of the same parameter set), else kFailed.
//  4. RSA PKCS#1 v1.5 over the hash; RSA-PSS with MGF1 of the same hash and
//     a salt as long as the hash; ECDSA with a DER signature over the hash;
//     Ed25519 over the unhashed bytes; ML-DSA (FIPS 204, pure, empty
//     context). Anything that does not verify gives kFailed.
// Pure; safe on any thread.
SignatureCheck CheckSignature(SignatureAlgorithm alg, ByteView tbs, ByteView signature,
                              const PublicKey& key);

// True when the issuer name's DER equals the subject name's byte for byte
// and the certificate's signature verifies with its own public key.
bool IsSelfSigned(const Certificate& cert);

}  // namespace olvanta::certs
