/*
 * Hashes with SHAKE by driving one reusable OpenSSL context through initialise, update and
 * finalise. The algorithm objects are shared by the whole process, while each Shake owns its
 * context. A failing step reports false.
 */
#include "certs/mldsa/shake.h"

#include <openssl/err.h>

namespace olvanta::crypto {
namespace {

struct MdFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;

// Fetching an algorithm is costly; each is fetched once per process and kept.
const EVP_MD* FetchedMd(Shake::Variant variant) {
  // Both variants are fetched on the first call, whichever is asked for. A failed fetch stays
  // null, so Begin keeps returning false for it.
  static const MdPtr shake128(EVP_MD_fetch(nullptr, "SHAKE128", nullptr));
  static const MdPtr shake256(EVP_MD_fetch(nullptr, "SHAKE256", nullptr));
  return variant == Shake::Variant::k128 ? shake128.get() : shake256.get();
}

}  // namespace

Shake::Shake(Variant variant) : md_(FetchedMd(variant)), ctx_(EVP_MD_CTX_new()) {}

bool Shake::Begin() {
  if (md_ == nullptr || ctx_ == nullptr) return false;
  if (EVP_DigestInit_ex2(ctx_.get(), md_, nullptr) != 1) {
    // Empties this thread's OpenSSL error queue, so that later code does not pick up this failure.
    ERR_clear_error();
    return false;
  }
  return true;
}

bool Shake::Absorb(ByteView data) {
  if (data.empty()) return true;
  if (EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

bool Shake::Finish(std::span<std::uint8_t> out) {
  if (EVP_DigestFinalXOF(ctx_.get(), out.data(), out.size()) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

bool Shake::Hash(std::initializer_list<ByteView> parts, std::span<std::uint8_t> out) {
  if (!Begin()) return false;
  for (ByteView part : parts) {
    if (!Absorb(part)) return false;
  }
  return Finish(out);
}

}  // namespace olvanta::crypto
