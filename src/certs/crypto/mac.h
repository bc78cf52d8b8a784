// Message authentication and password-based key derivation: HMAC (RFC 2104),
// PBKDF2 (RFC 8018 section 5.2) and the PKCS#12 key derivation (RFC 7292
// appendix B.2). All through EVP with algorithms fetched once from LibCtx();
// safe to call from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/crypto/digest.h"

namespace olvanta::crypto {

// HMAC-`hash` of `data` under `key` (any length, also empty); HashSize(hash)
// bytes. Errors: only an OpenSSL failure, as a message.
Result<Bytes> Hmac(Hash hash, ByteView key, ByteView data);

// PBKDF2 with HMAC-`prf`: `keyLen` bytes derived from `password` (raw bytes,
// for PKCS#12 the UTF-8 text without terminator) and `salt` with
// `iterations` rounds. No lower bounds beyond RFC 8018 are applied (any salt,
// any key length >= 1, iterations >= 1).
// Errors: "The iteration count must be at least 1", "The key length must be
// at least 1", or an OpenSSL failure.
Result<SecretBytes> Pbkdf2(Hash prf, ByteView password, ByteView salt, std::uint64_t iterations,
                           std::size_t keyLen);

// Diversifiers of RFC 7292 appendix B.3.
inline constexpr int kPkcs12KeyId = 1;
inline constexpr int kPkcs12IvId = 2;
inline constexpr int kPkcs12MacId = 3;

// The PKCS#12 derivation (RFC 7292 appendix B.2) of `outLen` bytes with
// `hash` from `bmpPassword` (the BMPString bytes including the two-byte zero
// terminator, or empty for a zero-length password), `salt`, `iterations`
// and diversifier `id` (1 key, 2 IV, 3 MAC key).
// Errors: "The iteration count must be at least 1", "The key length must be
// at least 1", or an OpenSSL failure.
Result<SecretBytes> Pkcs12Kdf(Hash hash, ByteView bmpPassword, ByteView salt,
                              std::uint64_t iterations, int id, std::size_t outLen);

// True when `a` and `b` have the same length and the same bytes. The bytes are
// compared in constant time (CRYPTO_memcmp); the lengths are not secret.
bool ConstantTimeEqual(ByteView a, ByteView b);

}  // namespace olvanta::crypto
