// Signature verification: RSASSA-PKCS1-v1_5 and RSASSA-PSS (RFC 8017 sections
// 8.2 and 8.1), ECDSA on the NIST curves (FIPS 186-4, signatures as the
// ASN.1 DER Ecdsa-Sig-Value of RFC 3279 section 2.2.3) and Ed25519 (RFC 8032
// section 5.1.7). Public keys come as raw values; no DER is read here.
//
// Every function is safe to call from several threads at once, also on one
// shared VerifyKey.
#pragma once

#include <cstddef>
#include <memory>

#include "certs/base/bytes.h"
#include "certs/base/error.h"
#include "certs/base/result.h"
#include "certs/crypto/digest.h"
#include "certs/crypto/ec.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {

enum class VerifyResult {
  kVerified,     // the signature is valid for the message under the key
  kNotVerified,  // it is not (wrong size, malformed encoding, wrong value)
  kUnusableKey,  // the public key is malformed, or of another family than the scheme
};

// The kind of the errors of the VerifyKey factories.
extern const ErrorKind ErrUnusableKey;

// The longest RSA public exponent a key may have, in bits. Real keys use 3,
// 17 or 65537; OpenSSL refuses more than 64 bits for moduli above 3072 bits.
// The cost of a verification grows with the exponent's length (one of 3,071
// bits makes it about 60 times slower), so longer ones are not keys here.
inline constexpr std::size_t kMaxRsaExponentBits = 64;

// True when the big-endian exponent `e` (leading zero bytes allowed) has more
// than kMaxRsaExponentBits significant bits.
bool RsaExponentTooLarge(ByteView e);

// A public key prepared for verification. Immutable; copies share the same
// OpenSSL key (reference counted), so a key built once may serve many
// verifications on many threads.
class VerifyKey {
 public:
  enum class Type { kRsa, kEc, kEd25519 };

  // RSA from the big-endian modulus n and public exponent e (leading zero
  // bytes allowed). Refused (ErrUnusableKey, "The RSA public key is not
  // usable"): n or e zero, n even or above 16384 bits, e even or 1, e >= n,
  // e longer than kMaxRsaExponentBits.
  static Result<VerifyKey> FromRsa(ByteView n, ByteView e);
  // ECDSA from an uncompressed point (0x04 || X || Y). Refused
  // (ErrUnusableKey, "The EC public key is not a valid point on its curve"):
  // another length or first byte, a coordinate >= p, a point off the curve.
  static Result<VerifyKey> FromEc(Curve curve, ByteView point);
  // Ed25519 from the 32-byte public key. Refused (ErrUnusableKey, "The
  // Ed25519 public key must be 32 bytes") for another length. A 32-byte
  // string that is no valid point is accepted here and verifies nothing.
  static Result<VerifyKey> FromEd25519(ByteView publicKey);

  Type type() const { return type_; }
  // RSA: the size of the modulus in bytes (the signature size); else 0.
  std::size_t ModulusBytes() const { return modulusBytes_; }

  // Each method gives kUnusableKey when the key is of another family.
  //
  // PKCS#1 v1.5 over `hash` of `message`. The signature must have exactly
  // ModulusBytes() bytes and the DigestInfo must be the DER one with NULL
  // parameters.
  VerifyResult VerifyRsaPkcs1(Hash hash, ByteView message, ByteView signature) const;
  // PSS over `hash` of `message`, MGF1 with `mgf1Hash`, trailer 0xBC, and a
  // salt of exactly `saltLength` bytes (0 allowed).
  VerifyResult VerifyRsaPss(Hash hash, Hash mgf1Hash, std::size_t saltLength, ByteView message,
                            ByteView signature) const;
  // ECDSA over `hash` of `message` (truncated to the order's size as FIPS
  // 186-4 says); `derSignature` must be strict DER with nothing after it.
  VerifyResult VerifyEcdsa(Hash hash, ByteView message, ByteView derSignature) const;
  // Ed25519 (pure) of `message`; `signature` must be 64 bytes with S < L.
  VerifyResult VerifyEd25519(ByteView message, ByteView signature) const;

 private:
  VerifyKey(PkeyPtr key, Type type, std::size_t modulusBytes);

  // Copies take another reference on the same EVP_PKEY.
  struct KeyRef {
    PkeyPtr key;
    KeyRef() = default;
    explicit KeyRef(PkeyPtr k) : key(std::move(k)) {}
    KeyRef(const KeyRef& o);
    KeyRef& operator=(const KeyRef& o);
    KeyRef(KeyRef&&) noexcept = default;
    KeyRef& operator=(KeyRef&&) noexcept = default;
  };

  KeyRef key_;
  Type type_;
  std::size_t modulusBytes_;
  // ECDSA: a context set up for verification with the key, duplicated for
  // each verification. Setting one up fetches the signature algorithm from
  // OpenSSL's store, which takes a lock that every thread meets.
  std::shared_ptr<EVP_PKEY_CTX> prepared_;
};

// One-shot forms: build the key, then verify. A key that FromRsa, FromEc or
// FromEd25519 refuses gives kUnusableKey.
VerifyResult VerifyRsaPkcs1(ByteView n, ByteView e, Hash hash, ByteView message,
                            ByteView signature);
VerifyResult VerifyRsaPss(ByteView n, ByteView e, Hash hash, Hash mgf1Hash, std::size_t saltLength,
                          ByteView message, ByteView signature);
VerifyResult VerifyEcdsa(Curve curve, ByteView point, Hash hash, ByteView message,
                         ByteView derSignature);
VerifyResult VerifyEd25519(ByteView publicKey, ByteView message, ByteView signature);

}  // namespace olvanta::crypto
