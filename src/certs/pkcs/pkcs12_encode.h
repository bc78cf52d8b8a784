// The PKCS#12 (RFC 7292) encoder: one private key with its certificate and
// the certificate's issuers in a password-integrity PFX that current tools
// open without legacy algorithms.
//
// The file written (pfxEncoderSettings, all fixed):
//   PFX { version 3,
//         authSafe ContentInfo data { AuthenticatedSafe {
//           ContentInfo encryptedData { EncryptedData { version 0,
//             data, PBES2, SafeContents {
//               CertBag(certificate)   attributes { localKeyId }
//               CertBag(caCertificates[0])   attributes {}
//               ... } } },
//           ContentInfo data { SafeContents {
//             PKCS8ShroudedKeyBag(key) attributes { localKeyId } } } } },
//         macData { DigestInfo { SHA-256, HMAC }, salt, 2048 } }
//   - PBES2 (RFC 8018 section 6.2): PBKDF2 with HMAC-SHA-256 (NULL
//     parameters, no keyLength field), 2048 iterations, a 16-byte salt;
//     AES-256-CBC with a 16-byte IV; each of the two encryptions with its
//     own salt and IV. The PBKDF2 password is the UTF-8 text.
//   - localKeyId (1.2.840.113549.1.9.21): the SHA-1 of the certificate's DER.
//   - MAC: HMAC-SHA-256 over the DER of the AuthenticatedSafe, keyed by the
//     appendix B.2 derivation (SHA-256, diversifier 3, 32 bytes) from the
//     BMPString password, a 16-byte salt and 2048 iterations.
//   - No friendly names; every salt and IV comes fresh from the operating
//     system's generator, so two runs never give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// pfxEncoderSettings.
inline constexpr std::uint64_t kPfxIterations = 2048;     // PBKDF2 of both encryptions
inline constexpr std::uint64_t kPfxMacIterations = 2048;  // appendix B.2 MAC key derivation
inline constexpr std::size_t kPfxSaltBytes = 16;          // each encryption and the MAC

// The PFX of `key`, `certificate` and the further certificates
// `caCertificates` (written in this order after `certificate`), protected by
// `password` (UTF-8 text; any length is accepted here).
//
// The certificates are written as their DER encodings exactly as read. The
// key is written as EncodePkcs8PrivateKey gives it; its plaintext lives only
// in wiped buffers.
//
// Errors, in this order:
//   "pkcs12: string contains characters that cannot be encoded in UCS-2"
//     (a password character at U+10000 or above);
//   "The operating system cannot provide random bytes";
//   EncodePkcs8PrivateKey's error (a key that is not RSA, ECDSA or Ed25519);
//   the cipher's, PBKDF2's and HMAC's messages (an OpenSSL failure).
Result<Bytes> EncodePkcs12(const PrivateKey& key, const Certificate& certificate,
                           const std::vector<CertPtr>& caCertificates, std::string_view password);

// The same PFX in the form that older systems import (Windows Server 2016
// and earlier, older macOS and Java, Android 12 and earlier):
//   - both encryptions pbeWithSHAAnd3-KeyTripleDES-CBC
//     (1.2.840.113549.1.12.1.3, RFC 7292 appendix C): key and IV by the
//     appendix B.2 derivation with SHA-1 from the BMPString password, each
//     with its own 16-byte salt, kPfxIterations iterations;
//   - MAC: HMAC-SHA-1 (DigestInfo SHA-1 with NULL parameters), keyed by the
//     appendix B.2 derivation (SHA-1, diversifier 3, 20 bytes), a 16-byte
//     salt and kPfxMacIterations iterations;
//   - the bags, their order and attributes as EncodePkcs12 writes them.
// Errors: as EncodePkcs12.
Result<Bytes> EncodePkcs12Compat(const PrivateKey& key, const Certificate& certificate,
                                 const std::vector<CertPtr>& caCertificates,
                                 std::string_view password);

}  // namespace olvanta::certs
