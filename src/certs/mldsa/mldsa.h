// ML-DSA signature verification (FIPS 204), for the three parameter sets
// ML-DSA-44, ML-DSA-65 and ML-DSA-87. Only verification is provided: the
// program checks signatures of certificates and never signs.
#pragma once

#include <cstddef>

#include "certs/base/bytes.h"

namespace olvanta::crypto {

// The parameter set (FIPS 204 section 4, Table 1).
enum class MlDsaLevel { k44, k65, k87 };

// Size in bytes of an encoded public key of `level` (pkEncode): 1312, 1952 or 2592.
std::size_t MlDsaPublicKeySize(MlDsaLevel level);
// Size in bytes of an encoded signature of `level` (sigEncode): 2420, 3309 or 4627.
std::size_t MlDsaSignatureSize(MlDsaLevel level);

// ML-DSA.Verify (FIPS 204 Algorithm 3): the pure variant, the message signed
// as it is with the context string `context` (empty for X.509, RFC 9881).
//
// Returns true only when `signature` is a valid signature of `message` under
// the raw public key `publicKey` (the contents of the subjectPublicKey BIT
// STRING). Returns false for every other input: a public key or signature of
// the wrong size, a context longer than 255 bytes, a malformed hint encoding,
// a response vector out of bounds, a mismatching commitment hash, and also
// when OpenSSL cannot provide SHAKE. Nothing is kept between calls; the
// function is safe to call from several threads at once.
bool MlDsaVerify(MlDsaLevel level, ByteView publicKey, ByteView message, ByteView signature,
                 ByteView context = {});

}  // namespace olvanta::crypto
