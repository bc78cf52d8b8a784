/*
 * Links each named curve to its sizes and object identifier through one table, kCurves.
 */
#include "certs/keys/curves.h"

namespace olvanta::certs::internal {

namespace {

// 1.3.132.0.33, 1.2.840.10045.3.1.7, 1.3.132.0.34, 1.3.132.0.35.
constexpr std::uint8_t kOidP224[] = {0x2b, 0x81, 0x04, 0x00, 0x21};
// The leading 1.2 packs into 40 * 1 + 2 = 0x2a, and 840 = 6 * 128 + 72 takes two bytes, 86 48.
constexpr std::uint8_t kOidP256[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
constexpr std::uint8_t kOidP384[] = {0x2b, 0x81, 0x04, 0x00, 0x22};
constexpr std::uint8_t kOidP521[] = {0x2b, 0x81, 0x04, 0x00, 0x23};

// Rows must follow the order of `Curve`, because Info indexes by its value. Field sizes round up:
// 521 bits take 66 bytes.
const CurveInfo kCurves[] = {
    {Curve::kP224, crypto::Curve::kP224, "P-224", 224, 28, kOidP224},
    {Curve::kP256, crypto::Curve::kP256, "P-256", 256, 32, kOidP256},
    {Curve::kP384, crypto::Curve::kP384, "P-384", 384, 48, kOidP384},
    {Curve::kP521, crypto::Curve::kP521, "P-521", 521, 66, kOidP521},
};

}  // namespace

const CurveInfo& Info(Curve c) {
  return kCurves[static_cast<int>(c)];
}

// Expects the contents without tag and length.
std::optional<Curve> CurveFromOid(ByteView oidContents) {
  for (const CurveInfo& info : kCurves)
    if (Equal(info.oidContents, oidContents)) return info.curve;
  return std::nullopt;
}

}  // namespace olvanta::certs::internal

namespace olvanta::certs {

const char* CurveName(Curve c) {
  return internal::Info(c).name;
}

int CurveBits(Curve c) {
  return internal::Info(c).bits;
}

}  // namespace olvanta::certs
