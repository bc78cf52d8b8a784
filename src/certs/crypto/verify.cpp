#include "certs/crypto/verify.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include <array>
#include <climits>

#include "certs/crypto/digest.h"
#include "certs/crypto/internal.h"

namespace olvanta::crypto {

const ErrorKind ErrUnusableKey{"unusable public key"};

namespace {

// RSA moduli above this size are refused by OpenSSL's public operation
// (OPENSSL_RSA_MAX_MODULUS_BITS); refuse them when the key is built.
constexpr int kMaxModulusBits = 16384;

ByteView stripLeadingZeros(ByteView b) {
  std::size_t i = 0;
  while (i < b.size() && b[i] == 0)
    ++i;
  return b.subspan(i);
}

Error unusableRsa() {
  ERR_clear_error();
  return Error("The RSA public key is not usable", &ErrUnusableKey);
}

Error unusableEc() {
  ERR_clear_error();
  return Error("The EC public key is not a valid point on its curve", &ErrUnusableKey);
}

PkeyPtr fromData(const char* keyType, OSSL_PARAM* params) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(LibCtx(), keyType, nullptr));
  EVP_PKEY* raw = nullptr;
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return PkeyPtr(raw);
}

// EVP_DigestVerify over `message` with digest `mdName` (null for Ed25519);
// `configure` sets the padding parameters on the key context.
template <class Configure>
VerifyResult digestVerify(EVP_PKEY* key, const char* mdName, ByteView message, ByteView signature,
                          Configure&& configure) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;  // owned by ctx
  if (ctx == nullptr ||
      EVP_DigestVerifyInit_ex(ctx.get(), &pctx, mdName, LibCtx(), nullptr, key, nullptr) != 1) {
    ERR_clear_error();
    return VerifyResult::kUnusableKey;
  }
  // Parameters the key cannot work with (a salt too long for it) verify nothing.
  if (!configure(pctx)) {
    ERR_clear_error();
    return VerifyResult::kNotVerified;
  }
  const int rc = EVP_DigestVerify(ctx.get(), internal::NonNull(signature), signature.size(),
                                  internal::NonNull(message), message.size());
  // A failed verification leaves reasons in the queue; they are of no use.
  ERR_clear_error();
  return rc == 1 ? VerifyResult::kVerified : VerifyResult::kNotVerified;
}

}  // namespace

bool RsaExponentTooLarge(ByteView e) {
  static_assert(kMaxRsaExponentBits % 8 == 0);
  return stripLeadingZeros(e).size() > kMaxRsaExponentBits / 8;
}

VerifyKey::KeyRef::KeyRef(const KeyRef& o) {
  if (o.key != nullptr && EVP_PKEY_up_ref(o.key.get()) == 1) key.reset(o.key.get());
}

VerifyKey::KeyRef& VerifyKey::KeyRef::operator=(const KeyRef& o) {
  if (this != &o) {
    PkeyPtr copy;
    if (o.key != nullptr && EVP_PKEY_up_ref(o.key.get()) == 1) copy.reset(o.key.get());
    key = std::move(copy);
  }
  return *this;
}

VerifyKey::VerifyKey(PkeyPtr key, Type type, std::size_t modulusBytes)
    : key_(std::move(key)), type_(type), modulusBytes_(modulusBytes) {}

Result<VerifyKey> VerifyKey::FromRsa(ByteView nBytes, ByteView eBytes) {
  nBytes = stripLeadingZeros(nBytes);
  eBytes = stripLeadingZeros(eBytes);
  if (nBytes.empty() || eBytes.empty() || (nBytes.back() & 1) == 0 || (eBytes.back() & 1) == 0 ||
      nBytes.size() > kMaxModulusBits / 8 || eBytes.size() > nBytes.size() ||
      RsaExponentTooLarge(eBytes)) {
    return unusableRsa();
  }
  BignumPtr n(BN_bin2bn(nBytes.data(), static_cast<int>(nBytes.size()), nullptr));
  BignumPtr e(BN_bin2bn(eBytes.data(), static_cast<int>(eBytes.size()), nullptr));
  if (n == nullptr || e == nullptr) return unusableRsa();
  if (BN_is_one(e.get()) || BN_cmp(e.get(), n.get()) >= 0) return unusableRsa();
  const int bits = BN_num_bits(n.get());
  if (bits > kMaxModulusBits) return unusableRsa();

  ParamBldPtr bld(OSSL_PARAM_BLD_new());
  if (bld == nullptr || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return unusableRsa();
  }
  ParamPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
  if (params == nullptr) return unusableRsa();
  PkeyPtr key = fromData("RSA", params.get());
  if (key == nullptr) return unusableRsa();
  return VerifyKey(std::move(key), Type::kRsa, static_cast<std::size_t>(bits + 7) / 8);
}

namespace {

// The domain parameters of `curve` as a key without a point, built once per
// curve. A new key is a copy of it with the point set: building the group
// from its name (EC_GROUP_new_by_curve_name) costs more than the rest of a
// verification's preparation, and a copy shares the precomputed values.
const EVP_PKEY* curveParameters(Curve curve) {
  static const std::array<PkeyPtr, 4> kParameters = [] {
    std::array<PkeyPtr, 4> out;
    for (Curve c : {Curve::kP224, Curve::kP256, Curve::kP384, Curve::kP521}) {
      OSSL_PARAM params[] = {
          OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME,
                                           const_cast<char*>(internal::GroupName(c)), 0),
          OSSL_PARAM_construct_end(),
      };
      PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(LibCtx(), "EC", nullptr));
      EVP_PKEY* raw = nullptr;
      if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
          EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEY_PARAMETERS, params) != 1) {
        ERR_clear_error();
        continue;
      }
      out[static_cast<std::size_t>(c)].reset(raw);
    }
    return out;
  }();
  return kParameters[static_cast<std::size_t>(curve)].get();
}

}  // namespace

Result<VerifyKey> VerifyKey::FromEc(Curve curve, ByteView point) {
  // Setting the encoded point would also take compressed points; only the
  // uncompressed form is a key here. It checks the coordinates and the curve
  // equation.
  if (point.size() != CurvePointBytes(curve) || point[0] != 0x04) return unusableEc();
  const EVP_PKEY* parameters = curveParameters(curve);
  if (parameters == nullptr) return unusableEc();
  PkeyPtr key(EVP_PKEY_dup(const_cast<EVP_PKEY*>(parameters)));
  if (key == nullptr ||
      EVP_PKEY_set1_encoded_public_key(key.get(), point.data(), point.size()) != 1) {
    return unusableEc();
  }
  PkeyCtxPtr prepared(EVP_PKEY_CTX_new_from_pkey(LibCtx(), key.get(), nullptr));
  if (prepared == nullptr || EVP_PKEY_verify_init(prepared.get()) != 1) return unusableEc();
  VerifyKey out(std::move(key), Type::kEc, 0);
  out.prepared_.reset(prepared.release(), EVP_PKEY_CTX_free);
  return out;
}

Result<VerifyKey> VerifyKey::FromEd25519(ByteView publicKey) {
  if (publicKey.size() != 32) {
    return Error("The Ed25519 public key must be 32 bytes", &ErrUnusableKey);
  }
  PkeyPtr key(EVP_PKEY_new_raw_public_key_ex(LibCtx(), "ED25519", nullptr, publicKey.data(),
                                             publicKey.size()));
  if (key == nullptr) {
    ERR_clear_error();
    return Error("The Ed25519 public key is not usable", &ErrUnusableKey);
  }
  return VerifyKey(std::move(key), Type::kEd25519, 0);
}

VerifyResult VerifyKey::VerifyRsaPkcs1(Hash hash, ByteView message, ByteView signature) const {
  if (type_ != Type::kRsa) return VerifyResult::kUnusableKey;
  // RFC 8017 section 8.2.2 step 1.
  if (signature.size() != modulusBytes_) return VerifyResult::kNotVerified;
  return digestVerify(key_.key.get(), internal::MdName(hash), message, signature,
                      [](EVP_PKEY_CTX* pctx) {
                        return EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1;
                      });
}

VerifyResult VerifyKey::VerifyRsaPss(Hash hash, Hash mgf1Hash, std::size_t saltLength,
                                     ByteView message, ByteView signature) const {
  if (type_ != Type::kRsa) return VerifyResult::kUnusableKey;
  // RFC 8017 section 8.1.2 step 1. A salt that cannot fit never verifies.
  if (signature.size() != modulusBytes_ || saltLength > modulusBytes_) {
    return VerifyResult::kNotVerified;
  }
  const int salt = static_cast<int>(saltLength);
  return digestVerify(
      key_.key.get(), internal::MdName(hash), message, signature, [&](EVP_PKEY_CTX* pctx) {
        return EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
               EVP_PKEY_CTX_set_rsa_mgf1_md_name(pctx, internal::MdName(mgf1Hash), nullptr) == 1 &&
               EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, salt) == 1;
      });
}

VerifyResult VerifyKey::VerifyEcdsa(Hash hash, ByteView message, ByteView derSignature) const {
  if (type_ != Type::kEc) return VerifyResult::kUnusableKey;
  // The digest made with the algorithm fetched once, then verified on a copy
  // of the prepared context: the same check as EVP_DigestVerify (ECDSA
  // truncates the digest to the order's size itself and takes strict DER
  // only), without a fetch by name per call.
  const Bytes digest = Digest(hash, message);
  PkeyCtxPtr ctx(EVP_PKEY_CTX_dup(prepared_.get()));
  if (ctx == nullptr) {
    ERR_clear_error();
    return VerifyResult::kUnusableKey;
  }
  const int rc = EVP_PKEY_verify(ctx.get(), internal::NonNull(derSignature), derSignature.size(),
                                 digest.data(), digest.size());
  // A failed verification leaves reasons in the queue; they are of no use.
  ERR_clear_error();
  return rc == 1 ? VerifyResult::kVerified : VerifyResult::kNotVerified;
}

VerifyResult VerifyKey::VerifyEd25519(ByteView message, ByteView signature) const {
  if (type_ != Type::kEd25519) return VerifyResult::kUnusableKey;
  if (signature.size() != 64) return VerifyResult::kNotVerified;
  return digestVerify(key_.key.get(), nullptr, message, signature,
                      [](EVP_PKEY_CTX*) { return true; });
}

VerifyResult VerifyRsaPkcs1(ByteView n, ByteView e, Hash hash, ByteView message,
                            ByteView signature) {
  auto key = VerifyKey::FromRsa(n, e);
  if (!key) return VerifyResult::kUnusableKey;
  return key->VerifyRsaPkcs1(hash, message, signature);
}

VerifyResult VerifyRsaPss(ByteView n, ByteView e, Hash hash, Hash mgf1Hash, std::size_t saltLength,
                          ByteView message, ByteView signature) {
  auto key = VerifyKey::FromRsa(n, e);
  if (!key) return VerifyResult::kUnusableKey;
  return key->VerifyRsaPss(hash, mgf1Hash, saltLength, message, signature);
}

VerifyResult VerifyEcdsa(Curve curve, ByteView point, Hash hash, ByteView message,
                         ByteView derSignature) {
  auto key = VerifyKey::FromEc(curve, point);
  if (!key) return VerifyResult::kUnusableKey;
  return key->VerifyEcdsa(hash, message, derSignature);
}

VerifyResult VerifyEd25519(ByteView publicKey, ByteView message, ByteView signature) {
  auto key = VerifyKey::FromEd25519(publicKey);
  if (!key) return VerifyResult::kUnusableKey;
  return key->VerifyEd25519(message, signature);
}

}  // namespace olvanta::crypto
