// The four named curves (RFC 5480 §2.1.1.1): their identifiers and the
// matching curve of the crypto module. Internal to the keys module.
#pragma once

#include <cstddef>
#include <optional>

#include "certs/base/bytes.h"
#include "certs/crypto/ec.h"
#include "certs/keys/keys.h"

namespace olvanta::certs::internal {

struct CurveInfo {
  Curve curve;
  crypto::Curve cryptoCurve;
  const char* name;       // "P-256"
  int bits;               // 224, 256, 384, 521
  std::size_t fieldSize;  // bytes of one coordinate and of the private scalar
  ByteView oidContents;   // namedCurve as OBJECT IDENTIFIER contents
};

const CurveInfo& Info(Curve c);
// The curve named by OBJECT IDENTIFIER contents, or nullopt.
std::optional<Curve> CurveFromOid(ByteView oidContents);

}  // namespace olvanta::certs::internal
