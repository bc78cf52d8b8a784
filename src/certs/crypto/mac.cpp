#include "certs/crypto/mac.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/params.h>

#include "certs/crypto/internal.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {
namespace {

struct Fetched {
  MacPtr hmac;
  KdfPtr pbkdf2;
  KdfPtr pkcs12;

  Fetched()
      : hmac(EVP_MAC_fetch(LibCtx(), "HMAC", nullptr)),
        pbkdf2(EVP_KDF_fetch(LibCtx(), "PBKDF2", nullptr)),
        pkcs12(EVP_KDF_fetch(LibCtx(), "PKCS12KDF", nullptr)) {
    if (hmac == nullptr || pbkdf2 == nullptr || pkcs12 == nullptr) {
      internal::Fatal("cannot fetch HMAC, PBKDF2 or PKCS12KDF");
    }
  }
};

const Fetched& fetched() {
  static const Fetched f;
  return f;
}

OSSL_PARAM digestParam(Hash hash) {
  return OSSL_PARAM_construct_utf8_string(OSSL_ALG_PARAM_DIGEST,
                                          const_cast<char*>(internal::MdName(hash)), 0);
}

OSSL_PARAM octetParam(const char* key, ByteView b) {
  return OSSL_PARAM_construct_octet_string(key, const_cast<unsigned char*>(internal::NonNull(b)),
                                           b.size());
}

Result<SecretBytes> derive(EVP_KDF* kdf, const OSSL_PARAM* params, std::size_t outLen) {
  KdfCtxPtr ctx(EVP_KDF_CTX_new(kdf));
  if (ctx == nullptr) return OpenSslError("The key derivation failed");
  SecretBytes out{Bytes(outLen)};
  if (EVP_KDF_derive(ctx.get(), out.data(), outLen, params) != 1) {
    return OpenSslError("The key derivation failed");
  }
  return out;
}

Status checkCounts(std::uint64_t iterations, std::size_t outLen) {
  if (iterations < 1) return Error("The iteration count must be at least 1");
  if (outLen < 1) return Error("The key length must be at least 1");
  return Ok();
}

}  // namespace

Result<Bytes> Hmac(Hash hash, ByteView key, ByteView data) {
  MacCtxPtr ctx(EVP_MAC_CTX_new(fetched().hmac.get()));
  if (ctx == nullptr) return OpenSslError("The HMAC computation failed");
  OSSL_PARAM params[] = {digestParam(hash), OSSL_PARAM_construct_end()};
  Bytes out(HashSize(hash));
  std::size_t outLen = 0;
  // A non-null key pointer: a null one means "keep the previous key".
  if (EVP_MAC_init(ctx.get(), internal::NonNull(key), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), internal::NonNull(data), data.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &outLen, out.size()) != 1 || outLen != out.size()) {
    return OpenSslError("The HMAC computation failed");
  }
  return out;
}

Result<SecretBytes> Pbkdf2(Hash prf, ByteView password, ByteView salt, std::uint64_t iterations,
                           std::size_t keyLen) {
  OLV_RETURN_IF_ERROR(checkCounts(iterations, keyLen));
  // pkcs5 = 1 turns off the SP 800-132 minimums (salt, key length, rounds):
  // files use whatever their writers chose.
  int noLowerBounds = 1;
  OSSL_PARAM params[] = {
      digestParam(prf),
      octetParam(OSSL_KDF_PARAM_PASSWORD, password),
      octetParam(OSSL_KDF_PARAM_SALT, salt),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &noLowerBounds),
      OSSL_PARAM_construct_end(),
  };
  return derive(fetched().pbkdf2.get(), params, keyLen);
}

Result<SecretBytes> Pkcs12Kdf(Hash hash, ByteView bmpPassword, ByteView salt,
                              std::uint64_t iterations, int id, std::size_t outLen) {
  OLV_RETURN_IF_ERROR(checkCounts(iterations, outLen));
  OSSL_PARAM params[] = {
      digestParam(hash),
      octetParam(OSSL_KDF_PARAM_PASSWORD, bmpPassword),
      octetParam(OSSL_KDF_PARAM_SALT, salt),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS12_ID, &id),
      OSSL_PARAM_construct_end(),
  };
  return derive(fetched().pkcs12.get(), params, outLen);
}

bool ConstantTimeEqual(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace olvanta::crypto
