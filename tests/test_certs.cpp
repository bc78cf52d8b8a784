/*
 * Gets DER out of certificate and key files for the tests: the file is read whole, the PEM decoder
 * finds its blocks, labels pick among them, and raw bytes are the fallback.
 */
#include "test_certs.h"

#include <gtest/gtest.h>

#include "certs/codec/pem.h"
#include "test_support.h"

namespace olvanta::testing {

std::vector<Bytes> CertificateDers(const std::string& path) {
  Bytes data = ReadFileBytes(path);
  std::vector<Bytes> out;
  for (codec::PemBlock& b : codec::FindPemBlocks(data))
    if (b.label == "CERTIFICATE" || b.label == "X509 CERTIFICATE") out.push_back(b.data);
  // PEM text without a certificate block gives an empty list, not its text passed off as DER.
  if (out.empty() && AsChars(data).find("-----BEGIN") == std::string_view::npos)
    out.push_back(std::move(data));
  return out;
}

certs::CertPtr LoadCertificate(const std::string& path) {
  std::vector<Bytes> ders = CertificateDers(path);
  EXPECT_EQ(ders.size(), 1u) << path;
  // EXPECT_EQ does not leave the function, so ders[0] needs this check.
  if (ders.empty()) return nullptr;
  auto c = certs::ParseCertificate(ders[0]);
  EXPECT_TRUE(c.ok()) << path << ": " << (c.ok() ? "" : c.error().Message());
  return c.ok() ? *c : nullptr;
}

Bytes PrivateKeyDer(const std::string& path) {
  Bytes data = ReadFileBytes(path);
  for (codec::PemBlock& b : codec::FindPemBlocks(data))
    if (b.label.find("PRIVATE KEY") != std::string::npos) return b.data;
  return data;
}

}  // namespace olvanta::testing
