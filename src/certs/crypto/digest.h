// Hash functions: SHA-1 and SHA-2 (FIPS 180-4), SHAKE-128 and SHAKE-256
// (FIPS 202), all through OpenSSL's EVP interface with algorithms fetched once
// per process from LibCtx(). Every function is safe to call from several
// threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "certs/base/bytes.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {

enum class Hash { kSha1, kSha224, kSha256, kSha384, kSha512 };

// Output size in bytes: 20, 28, 32, 48 or 64.
constexpr std::size_t HashSize(Hash hash) {
  switch (hash) {
    case Hash::kSha1:
      return 20;
    case Hash::kSha224:
      return 28;
    case Hash::kSha256:
      return 32;
    case Hash::kSha384:
      return 48;
    case Hash::kSha512:
      return 64;
  }
  return 0;
}

// Input block size in bytes (the "v" of RFC 7292 appendix B.2): 64 for SHA-1,
// SHA-224 and SHA-256, 128 for SHA-384 and SHA-512.
constexpr std::size_t HashBlockSize(Hash hash) {
  return hash == Hash::kSha384 || hash == Hash::kSha512 ? 128 : 64;
}

// The usual name: "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512".
std::string_view HashName(Hash hash);

// The digest of `data` (HashSize(hash) bytes).
//
// Digests cannot fail short of a broken libcrypto; then the program aborts.
Bytes Digest(Hash hash, ByteView data);
std::array<std::uint8_t, 20> Sha1(ByteView data);
std::array<std::uint8_t, 32> Sha256(ByteView data);

enum class ShakeKind { k128, k256 };

// The first `outLen` bytes of SHAKE-128 or SHAKE-256 of `input`. A shorter
// output is a prefix of a longer one.
Bytes ShakeHash(ShakeKind kind, ByteView input, std::size_t outLen);

// Incremental SHAKE: absorb the input in pieces, then read any number of
// output bytes. OpenSSL 3.0 squeezes an XOF only once, so Output works on a
// copy of the state: it can be called repeatedly (a caller that needs more
// bytes asks again with a larger length and gets the same prefix), and
// absorbing may go on afterwards. Not for concurrent use of one object.
class ShakeContext {
 public:
  explicit ShakeContext(ShakeKind kind);
  ShakeContext(ShakeContext&&) noexcept;
  ShakeContext& operator=(ShakeContext&&) noexcept;
  ~ShakeContext();

  void Absorb(ByteView data);
  // The first `outLen` output bytes of the input absorbed so far.
  Bytes Output(std::size_t outLen) const;

 private:
  MdCtxPtr ctx_;
};

}  // namespace olvanta::crypto
