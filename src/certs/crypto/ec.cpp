/*
 * Derives public keys from private scalars and seeds, and checks scalars and points on four NIST
 * curves. A Curve value indexes both a table of sizes and a set of groups built once and shared
 * between threads. Points are handled as uncompressed octets: 04, then X and Y, each as wide as
 * the field. EcPublicFromPrivate relies on EcScalarInRange before it multiplies, while Ed25519
 * bypasses the table and uses OpenSSL's raw-key calls.
 */
#include "certs/crypto/ec.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include "certs/crypto/internal.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {
namespace {

struct CurveSpec {
  const char* name;
  const char* groupName;  // OpenSSL's short name
  int nid;
  std::size_t bytes;  // order and field sizes coincide for these curves
  int bits;
};

// The Curve value is the index, so rows must follow the enumerators' order; the groups below are
// built in this order too. P-521 needs 66 bytes because 65 hold only 520 bits.
constexpr CurveSpec kCurves[] = {
    {"P-224", "secp224r1", NID_secp224r1, 28, 224},
    {"P-256", "prime256v1", NID_X9_62_prime256v1, 32, 256},
    {"P-384", "secp384r1", NID_secp384r1, 48, 384},
    {"P-521", "secp521r1", NID_secp521r1, 66, 521},
};

const CurveSpec& spec(Curve c) {
  return kCurves[static_cast<int>(c)];
}

// The groups are built once and only read afterwards; EC_POINT operations
// take them as const and may share them between threads.
struct Groups {
  EcGroupPtr groups[4];
  Groups() {
    for (int i = 0; i < 4; ++i) {
      groups[i].reset(EC_GROUP_new_by_curve_name_ex(LibCtx(), nullptr, kCurves[i].nid));
      if (groups[i] == nullptr) internal::Fatal("cannot build a NIST curve group");
    }
  }
};

const EC_GROUP* group(Curve c) {
  static const Groups g;
  return g.groups[static_cast<int>(c)].get();
}

// Parses an uncompressed point into `out`; false when it is malformed or not
// on the curve.
bool decodePoint(Curve curve, ByteView point, EC_POINT* out, BN_CTX* bn) {
  // The size test comes first so that point[0] is never read from an empty view. Requiring 04
  // turns away compressed points and the single-byte encoding of infinity.
  if (point.size() != CurvePointBytes(curve) || point[0] != 0x04) return false;
  const EC_GROUP* g = group(curve);
  // oct2point rejects coordinates >= p and points off the curve.
  bool ok = EC_POINT_oct2point(g, out, point.data(), point.size(), bn) == 1 &&
            EC_POINT_is_on_curve(g, out, bn) == 1 && EC_POINT_is_at_infinity(g, out) == 0;
  // A rejected point is an ordinary answer here, so its OpenSSL errors must not linger in the
  // thread's queue.
  ERR_clear_error();
  return ok;
}

}  // namespace

namespace internal {
const char* GroupName(Curve curve) {
  return spec(curve).groupName;
}
}  // namespace internal

const char* CurveName(Curve curve) {
  return spec(curve).name;
}
std::size_t CurveOrderBytes(Curve curve) {
  return spec(curve).bytes;
}
std::size_t CurveFieldBytes(Curve curve) {
  return spec(curve).bytes;
}
int CurveFieldBits(Curve curve) {
  return spec(curve).bits;
}
// One format byte and two coordinates: 1 + 2 * 32 = 65 for P-256, 1 + 2 * 66 = 133 for P-521.
std::size_t CurvePointBytes(Curve curve) {
  return 1 + 2 * spec(curve).bytes;
}

// Accepts 1 to the group order minus 1, read as a big-endian number. The length is not checked, so
// leading zeros are allowed; an empty scalar reads as zero and is refused.
bool EcScalarInRange(Curve curve, ByteView scalar) {
  SecretBignumPtr d(BN_secure_new());
  if (d == nullptr ||
      BN_bin2bn(internal::NonNull(scalar), static_cast<int>(scalar.size()), d.get()) == nullptr) {
    internal::Fatal("cannot allocate a big number");
  }
  return !BN_is_zero(d.get()) && BN_cmp(d.get(), EC_GROUP_get0_order(group(curve))) < 0;
}

Result<Bytes> EcPublicFromPrivate(Curve curve, ByteView scalar) {
  if (!EcScalarInRange(curve, scalar)) {
    return Error("The private key is out of range for its curve");
  }
  const EC_GROUP* g = group(curve);
  // The secure variants are used because the scalar, and temporaries computed from it, are secret.
  BnCtxPtr bn(BN_CTX_secure_new_ex(LibCtx()));
  SecretBignumPtr d(BN_secure_new());
  EcPointPtr pub(EC_POINT_new(g));
  if (bn == nullptr || d == nullptr || pub == nullptr) {
    return OpenSslError("The public key cannot be computed");
  }
  // Asks OpenSSL for its constant-time code on this number, so it has to be set before the
  // multiplication.
  BN_set_flags(d.get(), BN_FLG_CONSTTIME);
  // An empty scalar was already refused above, so data() can be passed directly. Giving d as the
  // first factor, with no other point, multiplies the curve's generator.
  if (BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), d.get()) == nullptr ||
      EC_POINT_mul(g, pub.get(), d.get(), nullptr, nullptr, bn.get()) != 1) {
    return OpenSslError("The public key cannot be computed");
  }
  Bytes out(CurvePointBytes(curve));
  // Returns the number of bytes written, 0 on failure. Coordinates are padded to the field width,
  // so success always fills `out` exactly.
  if (EC_POINT_point2oct(g, pub.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(),
                         bn.get()) != out.size()) {
    return OpenSslError("The public key cannot be computed");
  }
  return out;
}

// A malformed point gives false; only a failed allocation ends the program.
bool EcPointOnCurve(Curve curve, ByteView point) {
  const EC_GROUP* g = group(curve);
  BnCtxPtr bn(BN_CTX_new_ex(LibCtx()));
  EcPointPtr p(EC_POINT_new(g));
  if (bn == nullptr || p == nullptr) internal::Fatal("cannot allocate an EC point");
  return decodePoint(curve, point, p.get(), bn.get());
}

// Needs no range check like the NIST scalars: Ed25519 hashes the seed to get its scalar, so any 32
// bytes will do.
Result<Bytes> Ed25519PublicFromSeed(ByteView seed) {
  if (seed.size() != 32) return Error("The Ed25519 private key must be 32 bytes");
  PkeyPtr key(
      EVP_PKEY_new_raw_private_key_ex(LibCtx(), "ED25519", nullptr, seed.data(), seed.size()));
  if (key == nullptr) return OpenSslError("The Ed25519 public key cannot be computed");
  Bytes out(32);
  // In and out: the room in `out` before the call, the key's length after it.
  std::size_t len = out.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &len) != 1 || len != 32) {
    return OpenSslError("The Ed25519 public key cannot be computed");
  }
  return out;
}

}  // namespace olvanta::crypto
