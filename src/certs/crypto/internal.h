// Helpers shared by the files of this folder; not part of the module's
// interface.
#pragma once

#include <openssl/evp.h>

#include <cstdint>

#include "certs/crypto/digest.h"
#include "certs/crypto/ec.h"

namespace olvanta::crypto::internal {

// Prints `what` and the OpenSSL error queue to stderr and aborts. For
// failures that only a broken libcrypto installation can cause.
[[noreturn]] void Fatal(const char* what);

// The OpenSSL name of `hash` ("SHA256").
const char* MdName(Hash hash);

// The digest fetched once from LibCtx(); never null.
const EVP_MD* FetchedMd(Hash hash);

// SHAKE-128 or SHAKE-256, fetched once; never null.
const EVP_MD* FetchedShake(ShakeKind kind);

// OpenSSL's group name of `curve` ("prime256v1").
const char* GroupName(Curve curve);

// A pointer that is valid even for an empty view (some OpenSSL calls treat a
// null pointer specially).
inline const unsigned char* NonNull(ByteView b) {
  static const unsigned char kEmpty = 0;
  return b.empty() ? &kEmpty : b.data();
}

}  // namespace olvanta::crypto::internal
