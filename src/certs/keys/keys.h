// Public and private keys: the kinds the certificate library understands, the
// private-key codecs (PKCS#8, PKCS#1, SEC 1), the SubjectPublicKeyInfo
// encoder and public-key equality.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "certs/base/bytes.h"
#include "certs/base/result.h"

namespace olvanta::certs {

enum class Curve { kP224, kP256, kP384, kP521 };

// "P-256" etc.
const char* CurveName(Curve c);
// The curve's size in bits (224, 256, 384, 521).
int CurveBits(Curve c);

enum class PublicKeyKind { kRsa, kEcdsa, kEd25519, kMlDsa44, kMlDsa65, kMlDsa87, kOther };

// A public key as read from a SubjectPublicKeyInfo or derived from a private
// key. Integers are big-endian magnitudes without leading zero bytes.
struct PublicKey {
  PublicKeyKind kind = PublicKeyKind::kOther;
  Bytes rsaModulus;            // kRsa
  Bytes rsaExponent;           // kRsa
  Curve curve = Curve::kP256;  // kEcdsa
  Bytes ecPoint;               // kEcdsa: uncompressed point 04 || X || Y
  Bytes raw;                   // kEd25519 (32 bytes), kMlDsa* (the encoded public key)
  std::string algorithmOid;    // kOther: the SPKI algorithm in dotted form (e.g. DSA)
};

// Public-key equality: same kind and same key values (RSA: modulus and
// exponent; ECDSA: curve and point; Ed25519/ML-DSA: key bytes). Keys of kind
// kOther are never equal to anything.
bool SamePublicKey(const PublicKey& a, const PublicKey& b);

// The DER SubjectPublicKeyInfo (RFC 5280 §4.1.2.7) encoded anew: RSA as
// rsaEncryption with NULL parameters and the PKCS#1 RSAPublicKey; ECDSA as
// id-ecPublicKey with the named-curve OID and the uncompressed point; Ed25519
// as id-Ed25519 with absent parameters. Other kinds: nullopt.
std::optional<Bytes> EncodeSubjectPublicKeyInfo(const PublicKey& key);

// Parses a DER SubjectPublicKeyInfo. Unknown algorithms, RSASSA-PSS keys and
// unknown curves become kOther with the algorithm OID; malformed keys of a
// known kind are errors.
Result<PublicKey> ParseSubjectPublicKeyInfo(ByteView spki);

// Private key components. Secret parts wipe themselves.
struct RsaPrivateKey {
  Bytes n, e;
  SecretBytes d, p, q, dp, dq, qinv;
};
struct EcPrivateKey {
  Curve curve = Curve::kP256;
  SecretBytes d;  // the private scalar, left-padded to the order's length
  Bytes point;    // uncompressed public point (derived when the encoding lacks it)
};
struct Ed25519PrivateKey {
  SecretBytes seed;  // 32 bytes
  Bytes publicKey;   // 32 bytes
};
// A key of a kind that is decoded but not supported for signing (X25519,
// X448, Ed448, DSA, ML-DSA, ...); only its type name is kept.
struct OtherPrivateKey {
  std::string typeName;
};

// A decoded private key. Immutable once built; shared read-only.
class PrivateKey {
 public:
  using Value = std::variant<RsaPrivateKey, EcPrivateKey, Ed25519PrivateKey, OtherPrivateKey>;
  explicit PrivateKey(Value v) : v_(std::move(v)) {}

  const Value& value() const { return v_; }
  const RsaPrivateKey* rsa() const { return std::get_if<RsaPrivateKey>(&v_); }
  const EcPrivateKey* ec() const { return std::get_if<EcPrivateKey>(&v_); }
  const Ed25519PrivateKey* ed25519() const { return std::get_if<Ed25519PrivateKey>(&v_); }
  // True for RSA, ECDSA and Ed25519 keys.
  bool IsSigner() const { return !std::holds_alternative<OtherPrivateKey>(v_); }
  // A stable readable name of the key's type: "RSA", "ECDSA", "Ed25519",
  // "X25519", "X448", "Ed448", "DSA", "ML-DSA-44", ... (the "%T" of messages).
  std::string TypeName() const;
  // The public half (kind kOther for OtherPrivateKey).
  PublicKey Public() const;

 private:
  Value v_;
};

using KeyPtr = std::shared_ptr<const PrivateKey>;

// Decodes an unencrypted PKCS#8 PrivateKeyInfo (RFC 5208 / RFC 5958 v1 and
// v2). Keys of other algorithms decode as OtherPrivateKey; an EC key on an
// unknown curve is an error.
Result<KeyPtr> ParsePkcs8PrivateKey(ByteView der);
// Decodes a PKCS#1 RSAPrivateKey (RFC 8017 A.1.2, two primes).
Result<KeyPtr> ParsePkcs1PrivateKey(ByteView der);
// Decodes a SEC 1 ECPrivateKey (RFC 5915) whose parameters name one of the
// four curves. `curveHint` is used when the parameters are absent (inside
// PKCS#8, where the algorithm identifier names the curve).
Result<KeyPtr> ParseSec1PrivateKey(ByteView der, const Curve* curveHint = nullptr);

// `parseKey`: PKCS#8 (then asSigner on the result, whatever it gives), else
// PKCS#1, else SEC 1, else "unsupported private key encoding".
Result<KeyPtr> parseKey(ByteView der);
// `asSigner`: the key itself when it is RSA, ECDSA or Ed25519; else
// "unsupported private key type %T" with TypeName().
Result<KeyPtr> asSigner(const KeyPtr& key);

// The unencrypted PKCS#8 encoding used by conversion: RSA with all CRT
// values; EC as RFC 5915 version 1 with the private value padded to the
// order's length, no parameters field and the uncompressed public point;
// Ed25519 as the 32-byte seed. Fails for OtherPrivateKey. The result holds
// key material: callers wipe it.
Result<SecretBytes> EncodePkcs8PrivateKey(const PrivateKey& key);

}  // namespace olvanta::certs
