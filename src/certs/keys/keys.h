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

// Parses a DER SubjectPublicKeyInfo (nothing may follow it). RSA
// (rsaEncryption with NULL or absent parameters), ECDSA on the four named
// curves (uncompressed point, checked to lie on the curve), Ed25519 and
// ML-DSA-44/65/87 (absent parameters, exact key sizes) become their kinds;
// everything else (DSA, RSASSA-PSS keys, X25519, Ed448, EC keys on other
// named curves or with explicit or implicit parameters, unknown algorithms)
// becomes kOther with the algorithm OID. Malformed keys of a known kind are
// errors with messages such as "x509: malformed RSA public key",
// "x509: EC public key is not a valid point on its curve".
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
// X448, Ed448, DSA, ML-DSA, RSASSA-PSS, unknown algorithms); only its type
// name and algorithm are kept, the key material is not read.
struct OtherPrivateKey {
  std::string typeName;      // "X25519", ... or the dotted OID when unknown
  std::string algorithmOid;  // dotted privateKeyAlgorithm
};

// A decoded private key. Immutable once built; shared read-only.
class PrivateKey {
 public:
  using Value = std::variant<RsaPrivateKey, EcPrivateKey, Ed25519PrivateKey, OtherPrivateKey>;
  explicit PrivateKey(Value v);

  const Value& value() const { return v_; }
  const RsaPrivateKey* rsa() const { return std::get_if<RsaPrivateKey>(&v_); }
  const EcPrivateKey* ec() const { return std::get_if<EcPrivateKey>(&v_); }
  const Ed25519PrivateKey* ed25519() const { return std::get_if<Ed25519PrivateKey>(&v_); }
  // True for RSA, ECDSA and Ed25519 keys.
  bool IsSigner() const { return !std::holds_alternative<OtherPrivateKey>(v_); }
  // A stable readable name of the key's type (the "%T" of messages): "RSA",
  // "ECDSA", "Ed25519", "X25519", "X448", "Ed448", "DSA", "ML-DSA-44",
  // "ML-DSA-65", "ML-DSA-87", "RSASSA-PSS", or the dotted algorithm OID of a
  // PKCS#8 key of an unknown algorithm.
  std::string TypeName() const;
  // The public half (kind kOther with the algorithm OID for OtherPrivateKey),
  // derived once when the key is built: analyses compare it with every
  // pooled certificate.
  const PublicKey& Public() const { return public_; }

 private:
  Value v_;
  PublicKey public_;
};

using KeyPtr = std::shared_ptr<const PrivateKey>;

// Decodes an unencrypted PKCS#8 PrivateKeyInfo (RFC 5208 / RFC 5958 v1 and
// v2; attributes are skipped). RSA, EC (the curve named by the algorithm
// parameters; an inner curve must agree) and Ed25519 (an RFC 8410
// CurvePrivateKey of 32 bytes; a v2 public key must match) decode fully; keys
// of every other algorithm decode as OtherPrivateKey without reading their
// contents. An EC key on an unknown curve or with explicit parameters is an
// error ("pkcs8: unsupported elliptic curve"); other errors read
// "pkcs8: malformed private key info" and the like.
Result<KeyPtr> ParsePkcs8PrivateKey(ByteView der);
// Decodes a PKCS#1 RSAPrivateKey (RFC 8017 A.1.2, version 0, two primes).
// All eight integers must be positive; modulus, exponent and primes odd, and
// the prime sizes must fit the modulus ("pkcs1: invalid RSA private key").
Result<KeyPtr> ParsePkcs1PrivateKey(ByteView der);
// Decodes a SEC 1 ECPrivateKey (RFC 5915, version 1) whose parameters name
// one of the four curves. `curveHint` is used when the parameters are absent
// (inside PKCS#8, where the algorithm identifier names the curve); when both
// are present they must agree. The scalar must lie in [1, n-1] (leading zero
// padding is tolerated); the public point is always derived as d·G, and an
// included public key must equal it. Errors: "sec1: unsupported elliptic
// curve", "sec1: EC private key does not match its public key", ...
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
