// SubjectPublicKeyInfo (RFC 5280 §4.1.2.7) reading and writing, and
// public-key equality.

#include "certs/crypto/ec.h"
#include "certs/der/der.h"
#include "certs/keys/curves.h"
#include "certs/keys/keys.h"
#include "certs/keys/oids.h"

namespace olvanta::certs {

namespace {

// Converts between DER SubjectPublicKeyInfo and PublicKey, and compares two such keys.
// ParseSubjectPublicKeyInfo checks the outer structure first and then branches on the algorithm
// OID, with separate rules for parameters and key bits in each branch. Well-formed keys it cannot
// use become kOther with just their OID, while broken encodings of known algorithms are errors.
// Encoding covers fewer kinds than parsing does: RSA, ECDSA and Ed25519.
Error SpkiError(const char* what) {
  return Error(std::string("x509: ") + what);
}

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
// (RFC 8017 A.1.1), inside the BIT STRING.
Status ReadRsaPublicKey(ByteView keyBytes, PublicKey& key) {
  der::Reader outer(keyBytes);
  auto seq = outer.ReadNested(der::kSequence);
  if (!seq.ok() || !outer.ExpectEnd().ok()) return SpkiError("malformed RSA public key");
  auto n = seq->ReadInteger();
  if (!n.ok()) return SpkiError("malformed RSA public key");
  auto e = seq->ReadInteger();
  if (!e.ok() || !seq->ExpectEnd().ok()) return SpkiError("malformed RSA public key");
  // An empty magnitude means zero. Both integers have been read by now, so a structural fault is
  // reported ahead of a bad value.
  if (der::IntegerIsNegative(*n) || der::IntegerMagnitude(*n).empty())
    return SpkiError("RSA modulus is not a positive number");
  if (der::IntegerIsNegative(*e) || der::IntegerMagnitude(*e).empty())
    return SpkiError("RSA public exponent is not a positive number");
  // The caller's key is first written here, after the last check, so a failure leaves it
  // untouched.
  key.kind = PublicKeyKind::kRsa;
  key.rsaModulus = ToBytes(der::IntegerMagnitude(*n));
  key.rsaExponent = ToBytes(der::IntegerMagnitude(*e));
  return Ok();
}

// The key bits are not kept, which is why SamePublicKey cannot match two such keys.
PublicKey Other(ByteView algorithm) {
  PublicKey key;
  key.kind = PublicKeyKind::kOther;
  key.algorithmOid = der::OidToString(algorithm);
  return key;
}

}  // namespace

// SubjectPublicKeyInfo ::= SEQUENCE {
//   algorithm         AlgorithmIdentifier,
//   subjectPublicKey  BIT STRING }
// AlgorithmIdentifier ::= SEQUENCE { algorithm OID, parameters ANY OPTIONAL }
Result<PublicKey> ParseSubjectPublicKeyInfo(ByteView spki) {
  der::Reader top(spki);
  auto seq = top.ReadNested(der::kSequence);
  if (!seq.ok() || !top.ExpectEnd().ok()) return SpkiError("malformed subject public key info");
  auto algId = seq->ReadNested(der::kSequence);
  if (!algId.ok()) return SpkiError("malformed subject public key info");
  auto oid = algId->ReadOid();
  if (!oid.ok()) return SpkiError("malformed subject public key info");
  std::optional<der::Element> params;
  if (!algId->AtEnd()) {
    auto p = algId->ReadAny();
    if (!p.ok()) return SpkiError("malformed subject public key info");
    params = *p;
  }
  auto bits = seq->ReadBitString();
  if (!algId->ExpectEnd().ok() || !bits.ok() || !seq->ExpectEnd().ok())
    return SpkiError("malformed subject public key info");
  // A NULL element must be empty; one that carries contents does not count as NULL and fails the
  // RSA check below.
  const bool paramsNull = params && params->tag == der::kNull && params->contents.empty();

  if (Equal(*oid, oids::kRsaEncryption)) {
    // RFC 3279 §2.3.1 asks for NULL parameters; absent ones occur as well.
    if (params && !paramsNull) return SpkiError("RSA key has invalid parameters");
    if (bits->unusedBits != 0) return SpkiError("malformed RSA public key");
    PublicKey key;
    OLV_RETURN_IF_ERROR(ReadRsaPublicKey(bits->bytes, key));
    return key;
  }

  if (Equal(*oid, oids::kEcPublicKey)) {
    // ECParameters ::= CHOICE { namedCurve OID, implicitCurve NULL,
    //                           specifiedCurve SpecifiedECDomain }
    // (RFC 5480 §2.1.1). Only named curves are usable here.
    if (!params) return SpkiError("EC key lacks its curve parameters");
    // Implicit and fully specified curves are legal choices, so they give a kOther key and not an
    // error. A named curve that CurveFromOid does not know is treated the same way below.
    if (params->tag == der::kNull || params->tag == der::kSequence) return Other(*oid);
    if (params->tag != der::kOid || !der::CheckOid(params->contents).ok())
      return SpkiError("EC key has invalid parameters");
    std::optional<Curve> curve = internal::CurveFromOid(params->contents);
    if (!curve) return Other(*oid);
    const internal::CurveInfo& info = internal::Info(*curve);
    ByteView point = bits->bytes;
    // The empty test has to come before point[0] is read.
    if (bits->unusedBits != 0 || point.empty()) return SpkiError("malformed EC public key");
    // Only the uncompressed form 04 || x || y is accepted, so ecPoint has one representation per
    // point and can be compared byte by byte.
    if (point[0] != 0x04) return SpkiError("unsupported EC public key point encoding");
    if (!crypto::EcPointOnCurve(info.cryptoCurve, point))
      return SpkiError("EC public key is not a valid point on its curve");
    PublicKey key;
    key.kind = PublicKeyKind::kEcdsa;
    key.curve = *curve;
    key.ecPoint = ToBytes(point);
    return key;
  }

  if (Equal(*oid, oids::kEd25519)) {
    // RFC 8410 §3: parameters absent.
    if (params) return SpkiError("Ed25519 key has parameters");
    // An Ed25519 public key is exactly 32 bytes, stored as it stands without being decoded.
    if (bits->unusedBits != 0 || bits->bytes.size() != 32)
      return SpkiError("malformed Ed25519 public key");
    PublicKey key;
    key.kind = PublicKeyKind::kEd25519;
    key.raw = ToBytes(bits->bytes);
    return key;
  }

  struct MlDsa {
    ByteView oid;
    PublicKeyKind kind;
    std::size_t size;  // FIPS 204 Table 2
  };
  // Each size is a 32-byte seed plus 320 bytes per polynomial, 256 coefficients of 10 bits.
  // ML-DSA-44 has four of them: 32 + 4 · 320 = 1312.
  static constexpr MlDsa kMlDsa[] = {
      {oids::kMlDsa44, PublicKeyKind::kMlDsa44, 1312},
      {oids::kMlDsa65, PublicKeyKind::kMlDsa65, 1952},
      {oids::kMlDsa87, PublicKeyKind::kMlDsa87, 2592},
  };
  for (const MlDsa& m : kMlDsa) {
    if (!Equal(*oid, m.oid)) continue;
    // RFC 9881 §4: parameters absent; the BIT STRING holds pk as it stands.
    if (params) return SpkiError("ML-DSA key has parameters");
    if (bits->unusedBits != 0 || bits->bytes.size() != m.size)
      return SpkiError("malformed ML-DSA public key");
    PublicKey key;
    key.kind = m.kind;
    key.raw = ToBytes(bits->bytes);
    return key;
  }

  // DSA, RSASSA-PSS keys, X25519, Ed448 and anything unknown.
  return Other(*oid);
}

std::optional<Bytes> EncodeSubjectPublicKeyInfo(const PublicKey& key) {
  switch (key.kind) {
    case PublicKeyKind::kRsa: {
      // RSA is written with NULL parameters even if the key was parsed from a form without them,
      // so the output can differ from the input.
      Bytes algId = der::Sequence({der::Tlv(der::kOid, oids::kRsaEncryption), der::Null()});
      Bytes rsaKey = der::Sequence(
          {der::UnsignedInteger(key.rsaModulus), der::UnsignedInteger(key.rsaExponent)});
      return der::Sequence({algId, der::BitStringBytes(rsaKey)});
    }
    case PublicKeyKind::kEcdsa: {
      Bytes algId = der::Sequence({der::Tlv(der::kOid, oids::kEcPublicKey),
                                   der::Tlv(der::kOid, internal::Info(key.curve).oidContents)});
      return der::Sequence({algId, der::BitStringBytes(key.ecPoint)});
    }
    case PublicKeyKind::kEd25519: {
      Bytes algId = der::Sequence({der::Tlv(der::kOid, oids::kEd25519)});
      return der::Sequence({algId, der::BitStringBytes(key.raw)});
    }
    // ML-DSA keys come here along with kOther, although the parser reads them; callers must handle
    // the empty result.
    default:
      return std::nullopt;
  }
}

bool SamePublicKey(const PublicKey& a, const PublicKey& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case PublicKeyKind::kRsa:
      // Comparing bytes compares the numbers only if neither side has leading zeros.
      // ReadRsaPublicKey stores bare magnitudes, and keys built elsewhere must do the same.
      return a.rsaModulus == b.rsaModulus && a.rsaExponent == b.rsaExponent;
    case PublicKeyKind::kEcdsa:
      return a.curve == b.curve && a.ecPoint == b.ecPoint;
    case PublicKeyKind::kEd25519:
    case PublicKeyKind::kMlDsa44:
    case PublicKeyKind::kMlDsa65:
    case PublicKeyKind::kMlDsa87:
      return a.raw == b.raw;
    case PublicKeyKind::kOther:
      // Even a key compared with itself gives false here, since an equal OID says nothing about
      // the key bits.
      return false;
  }
  return false;
}

}  // namespace olvanta::certs
