// Elliptic-curve helpers for the key codecs: the NIST prime curves (FIPS
// 186-4 appendix D, SEC 2) and Ed25519 (RFC 8032). Points are in the SEC 1
// section 2.3.3 uncompressed form 0x04 || X || Y with X and Y each
// CurveFieldBytes() long. Safe to call from several threads at once.
#pragma once

#include <cstddef>

#include "certs/base/bytes.h"
#include "certs/base/result.h"

namespace olvanta::crypto {

enum class Curve { kP224, kP256, kP384, kP521 };

// "P-224", "P-256", "P-384", "P-521".
const char* CurveName(Curve curve);
// Size in bytes of the group order n (and of a SEC 1 private key): 28, 32, 48, 66.
std::size_t CurveOrderBytes(Curve curve);
// Size in bytes of a field element (one coordinate): 28, 32, 48, 66.
std::size_t CurveFieldBytes(Curve curve);
// Size in bits of the field: 224, 256, 384, 521.
int CurveFieldBits(Curve curve);
// Size in bytes of an uncompressed point: 1 + 2 * CurveFieldBytes.
std::size_t CurvePointBytes(Curve curve);

// True when the big-endian integer `scalar` (any length; leading zero bytes
// allowed) lies in [1, n-1] for the curve's order n.
bool EcScalarInRange(Curve curve, ByteView scalar);

// The uncompressed public point d·G for the private scalar `d` (big-endian,
// any length). Errors: "The private key is out of range for its curve" when d
// is not in [1, n-1]; an OpenSSL failure.
Result<Bytes> EcPublicFromPrivate(Curve curve, ByteView d);

// True when `point` is exactly CurvePointBytes long, starts with 0x04, has
// both coordinates below the field prime, and satisfies the curve equation.
bool EcPointOnCurve(Curve curve, ByteView point);

// Ed25519 (RFC 8032 section 5.1.5): the 32-byte public key of the 32-byte
// private key `seed`. Errors: "The Ed25519 private key must be 32 bytes";
// an OpenSSL failure.
Result<Bytes> Ed25519PublicFromSeed(ByteView seed);

}  // namespace olvanta::crypto
