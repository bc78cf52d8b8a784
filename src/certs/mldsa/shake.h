// SHAKE-128 and SHAKE-256 (FIPS 202) through OpenSSL's EVP interface, for the
// ML-DSA code of this folder. OpenSSL 3.0 can squeeze an XOF only once, so a
// caller states the whole output length up front and, when it turns out to
// need more, starts again with a longer output.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>

#include "certs/base/bytes.h"

namespace olvanta::crypto {

class Shake {
 public:
  enum class Variant { k128, k256 };

  // Holds one EVP_MD_CTX for the life of the object; reuse it for many hashes.
  explicit Shake(Variant variant);

  // Starts a new hash (discarding any previous state). False when OpenSSL
  // cannot provide the algorithm or a context.
  bool Begin();
  // Absorbs `data`; call between Begin and Finish. False on an OpenSSL failure.
  bool Absorb(ByteView data);
  // Squeezes out.size() bytes and ends the hash. False on an OpenSSL failure.
  bool Finish(std::span<std::uint8_t> out);

  // One-shot helper: Begin, Absorb of every part in order, Finish.
  bool Hash(std::initializer_list<ByteView> parts, std::span<std::uint8_t> out);

 private:
  struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  const EVP_MD* md_;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

}  // namespace olvanta::crypto
