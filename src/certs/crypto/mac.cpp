#include "certs/crypto/mac.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "certs/crypto/internal.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {
namespace {

struct Fetched {
  MacPtr hmac;
  KdfPtr pbkdf2;

  Fetched()
      : hmac(EVP_MAC_fetch(LibCtx(), "HMAC", nullptr)),
        pbkdf2(EVP_KDF_fetch(LibCtx(), "PBKDF2", nullptr)) {
    if (hmac == nullptr || pbkdf2 == nullptr) internal::Fatal("cannot fetch HMAC or PBKDF2");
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
  SecretBytes out{SecretBuffer(outLen)};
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

// RFC 7292 appendix B.2, computed here rather than with OpenSSL's PKCS12KDF,
// which frees its copy of the salt and password (I = S || P) without wiping
// it. Every buffer that holds the password or a derived value is wiping
// storage; the digest contexts wipe their state when freed.
Result<SecretBytes> Pkcs12Kdf(Hash hash, ByteView bmpPassword, ByteView salt,
                              std::uint64_t iterations, int id, std::size_t outLen) {
  OLV_RETURN_IF_ERROR(checkCounts(iterations, outLen));
  const EVP_MD* md = internal::FetchedMd(hash);
  const int mdSize = md ? EVP_MD_get_size(md) : 0;
  const int blockSize = md ? EVP_MD_get_block_size(md) : 0;
  if (mdSize <= 0 || blockSize <= 0) return OpenSslError("The key derivation failed");
  const std::size_t u = static_cast<std::size_t>(mdSize);
  const std::size_t v = static_cast<std::size_t>(blockSize);

  // Steps 1 to 4: D, then I = S || P, each repeated to a multiple of v.
  const SecretBuffer d(v, static_cast<std::uint8_t>(id));
  auto repeated = [v](ByteView in) {
    const std::size_t length = (in.size() + v - 1) / v * v;
    SecretBuffer out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
      out.push_back(in[i % in.size()]);
    return out;
  };
  SecretBuffer i = repeated(salt);
  const SecretBuffer p = repeated(bmpPassword);
  i.reserve(i.size() + p.size());
  i.insert(i.end(), p.begin(), p.end());

  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (ctx == nullptr) return OpenSslError("The key derivation failed");
  SecretBuffer out;
  out.reserve((outLen + u - 1) / u * u);
  SecretBuffer a(u), b(v);
  unsigned int aLen = 0;
  while (out.size() < outLen) {
    // Step 6a: A = H^r(D || I).
    if (EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), d.data(), d.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), i.data(), i.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), a.data(), &aLen) != 1) {
      return OpenSslError("The key derivation failed");
    }
    for (std::uint64_t r = 1; r < iterations; ++r) {
      if (EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
          EVP_DigestUpdate(ctx.get(), a.data(), u) != 1 ||
          EVP_DigestFinal_ex(ctx.get(), a.data(), &aLen) != 1) {
        return OpenSslError("The key derivation failed");
      }
    }
    out.insert(out.end(), a.begin(), a.end());
    if (out.size() >= outLen) break;
    // Steps 6b and 6c: B = A repeated to v bytes; I_j = (I_j + B + 1) mod 2^8v.
    for (std::size_t k = 0; k < v; ++k)
      b[k] = a[k % u];
    for (std::size_t j = 0; j < i.size(); j += v) {
      unsigned carry = 1;
      for (std::size_t k = v; k-- > 0;) {
        carry += i[j + k] + b[k];
        i[j + k] = static_cast<std::uint8_t>(carry);
        carry >>= 8;
      }
    }
  }
  out.resize(outLen);
  return SecretBytes(std::move(out));
}

bool ConstantTimeEqual(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace olvanta::crypto
