// Resource bounds of one analysis on a crafted pool: many certificates that
// all carry the same subject and issuer name, so that every one is a
// candidate issuer of every other, with a signature algorithm that nothing
// can verify. Each issuer search then tries every other certificate; what it
// keeps of those failed checks must not grow with the square of the pool
// (8,000 certificates of 103 bytes, 0.8 MB of input, made an analysis take
// 2.8 GB before the relations kept only what grows with the pool).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "certs/analysis/analyze.h"
#include "certs/der/der.h"
#include "certs/x509/certificate.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::StatusKb;

// A v3 certificate named CN=x, issued by CN=x, with the unknown signature
// algorithm 1.2.3 and a public key of the unknown algorithm 1.2.3.
CertPtr SameNameCertificate(int serial) {
  const Bytes name = der::Sequence({der::Set(
      {der::Sequence({der::ObjectIdentifier(der::Oid("2.5.4.3")), der::Utf8String("x")})})});
  const Bytes alg = der::Sequence({der::ObjectIdentifier(der::Oid("1.2.3"))});
  const Bytes validity =
      der::Sequence({der::Tlv(der::kUtcTime, AsBytes(std::string_view("250101000000Z"))),
                     der::Tlv(der::kUtcTime, AsBytes(std::string_view("300101000000Z")))});
  const Bytes spki = der::Sequence({alg, der::BitStringBytes(Bytes{1})});
  const Bytes tbs = der::Sequence(
      {der::Explicit(0, der::Integer(2)), der::Integer(serial), alg, name, validity, name, spki});
  auto cert = ParseCertificate(der::Sequence({tbs, alg, der::BitStringBytes(Bytes{1})}));
  if (!cert.ok()) std::abort();
  return *cert;
}

TEST(PoolBounds, SameNamedCandidatesKeepNoQuadraticState) {
  constexpr int kCount = 8000;
  auto parsed = std::make_shared<Parsed>();
  parsed->format = Format::kDer;
  for (int i = 0; i < kCount; ++i)
    parsed->certificates.push_back(SameNameCertificate(1000 + i));
  const long before = StatusKb("VmHWM");
  const Analysis a = Analyze({{"same.der", parsed}}, Instant::FromUnix(1767225600), 30);
  const long peak = StatusKb("VmHWM");

  // Every certificate stands alone: its own chain, its issuer missing.
  ASSERT_EQ(a.chains.size(), static_cast<std::size_t>(kCount));
  for (const Chain& c : a.chains)
    EXPECT_EQ(c.status.Text(), "issuer-missing");
  RecordProperty("peak_kb_growth", static_cast<int>(peak - before));
  // The input and the analysis record take some tens of MB.
  EXPECT_LT(peak - before, 256 * 1024) << "peak resident size grew by " << (peak - before) << " kB";
}

}  // namespace
}  // namespace olvanta::certs
