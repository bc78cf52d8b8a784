// Key algorithm identifiers as OBJECT IDENTIFIER contents (the bytes after
// tag and length), for the key codecs and the X.509 reader.
#pragma once

#include <cstdint>

namespace olvanta::certs::oids {

// rsaEncryption 1.2.840.113549.1.1.1 (RFC 8017)
inline constexpr std::uint8_t kRsaEncryption[] = {0x2a, 0x86, 0x48, 0x86, 0xf7,
                                                  0x0d, 0x01, 0x01, 0x01};
// id-RSASSA-PSS 1.2.840.113549.1.1.10 (RFC 4055)
inline constexpr std::uint8_t kRsassaPss[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0a};
// id-ecPublicKey 1.2.840.10045.2.1 (RFC 5480)
inline constexpr std::uint8_t kEcPublicKey[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
// id-X25519 1.3.101.110, id-X448 1.3.101.111, id-Ed25519 1.3.101.112,
// id-Ed448 1.3.101.113 (RFC 8410)
inline constexpr std::uint8_t kX25519[] = {0x2b, 0x65, 0x6e};
inline constexpr std::uint8_t kX448[] = {0x2b, 0x65, 0x6f};
inline constexpr std::uint8_t kEd25519[] = {0x2b, 0x65, 0x70};
inline constexpr std::uint8_t kEd448[] = {0x2b, 0x65, 0x71};
// id-dsa 1.2.840.10040.4.1 (RFC 3279)
inline constexpr std::uint8_t kDsa[] = {0x2a, 0x86, 0x48, 0xce, 0x38, 0x04, 0x01};
// id-ml-dsa-44/65/87 2.16.840.1.101.3.4.3.17/18/19 (RFC 9881)
inline constexpr std::uint8_t kMlDsa44[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x11};
inline constexpr std::uint8_t kMlDsa65[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x12};
inline constexpr std::uint8_t kMlDsa87[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x13};

}  // namespace olvanta::certs::oids
