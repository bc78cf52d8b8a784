// Object identifiers of the PKCS#7 and PKCS#12 code, as OBJECT IDENTIFIER
// contents. The digest identifiers SHA-256 and SHA-512 are those of the
// X.509 reader (certs/x509/oids.h).
#pragma once

#include <cstdint>

#include "certs/x509/oids.h"

namespace olvanta::certs::oids {

// Content types (RFC 2315 section 14).
// data 1.2.840.113549.1.7.1
inline constexpr std::uint8_t kPkcs7Data[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x01};
// signedData 1.2.840.113549.1.7.2
inline constexpr std::uint8_t kPkcs7SignedData[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                    0x0d, 0x01, 0x07, 0x02};
// encryptedData 1.2.840.113549.1.7.6
inline constexpr std::uint8_t kPkcs7EncryptedData[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                       0x0d, 0x01, 0x07, 0x06};

// id-sha1 1.3.14.3.2.26 (the MAC digest of RFC 7292 section 4).
inline constexpr std::uint8_t kSha1[] = {0x2b, 0x0e, 0x03, 0x02, 0x1a};

// HMAC PRFs of PBKDF2 (RFC 8018 appendix B.1).
// hmacWithSHA1 1.2.840.113549.2.7, hmacWithSHA256 .2.9, hmacWithSHA512 .2.11
inline constexpr std::uint8_t kHmacWithSha1[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x07};
inline constexpr std::uint8_t kHmacWithSha256[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x09};
inline constexpr std::uint8_t kHmacWithSha512[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x0b};

// PKCS#12 PBE schemes (RFC 7292 appendix C).
// pbeWithSHAAnd3-KeyTripleDES-CBC 1.2.840.113549.1.12.1.3
inline constexpr std::uint8_t kPbeSha1And3Des[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                   0x0d, 0x01, 0x0c, 0x01, 0x03};
// pbeWithSHAAnd128BitRC2-CBC 1.2.840.113549.1.12.1.5
inline constexpr std::uint8_t kPbeSha1And128Rc2[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                     0x0d, 0x01, 0x0c, 0x01, 0x05};
// pbeWithSHAAnd40BitRC2-CBC 1.2.840.113549.1.12.1.6
inline constexpr std::uint8_t kPbeSha1And40Rc2[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                    0x0d, 0x01, 0x0c, 0x01, 0x06};

// PKCS#5 (RFC 8018 appendix A).
// id-PBKDF2 1.2.840.113549.1.5.12, id-PBES2 .5.13, id-PBMAC1 .5.14
inline constexpr std::uint8_t kPbkdf2[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0c};
inline constexpr std::uint8_t kPbes2[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0d};
inline constexpr std::uint8_t kPbmac1[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0e};

// AES-CBC (NIST CSOR).
// aes128-CBC 2.16.840.1.101.3.4.1.2, aes192-CBC .1.22, aes256-CBC .1.42
inline constexpr std::uint8_t kAes128Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x02};
inline constexpr std::uint8_t kAes192Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x16};
inline constexpr std::uint8_t kAes256Cbc[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2a};

// Bag types (RFC 7292 section 4.2).
// keyBag 1.2.840.113549.1.12.10.1.1, pkcs8ShroudedKeyBag .1.2, certBag .1.3
inline constexpr std::uint8_t kKeyBag[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                           0x01, 0x0c, 0x0a, 0x01, 0x01};
inline constexpr std::uint8_t kShroudedKeyBag[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                                   0x01, 0x0c, 0x0a, 0x01, 0x02};
inline constexpr std::uint8_t kCertBag[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,
                                            0x01, 0x0c, 0x0a, 0x01, 0x03};
// x509Certificate 1.2.840.113549.1.9.22.1 (the CertBag type of section 4.2.3)
inline constexpr std::uint8_t kX509CertificateBag[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                       0x0d, 0x01, 0x09, 0x16, 0x01};

// Bag attributes.
// localKeyID 1.2.840.113549.1.9.21 (RFC 2985 section 5.5.2)
inline constexpr std::uint8_t kLocalKeyId[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                               0x0d, 0x01, 0x09, 0x15};
// The mark of a trusted certificate in the trust stores that Java writes,
// 2.16.840.1.113894.746875.1.1
inline constexpr std::uint8_t kTrustedKeyUsage[] = {0x60, 0x86, 0x48, 0x01, 0x86, 0xf9,
                                                    0x66, 0xad, 0xca, 0x7b, 0x01, 0x01};

}  // namespace olvanta::certs::oids
