// Helpers shared by the reader tests (read, pem, pkcs7, pkcs12).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/read/parsed.h"
#include "certs/x509/certificate.h"
#include "test_support.h"

namespace olvanta::testing {

// A file under tests/testdata/read.
inline Bytes ReadFixture(const std::string& name) {
  return ReadFileBytes(TestData("read/" + name));
}

// The DER of every certificate of `p`, in order.
inline std::vector<Bytes> CertDers(const certs::Parsed& p) {
  std::vector<Bytes> out;
  for (const auto& c : p.certificates)
    out.push_back(ToBytes(c->Der()));
  return out;
}

// The first common name of the subject, or "".
inline std::string CommonName(const certs::Certificate& cert) {
  static const Bytes kCn = {0x55, 0x04, 0x03};
  for (const auto& rdn : cert.Subject().rdns)
    for (const auto& atv : rdn)
      if (Equal(atv.type, kCn) && atv.text) return *atv.text;
  return "";
}

// Runs `check` on every truncation of `data` (lengths 0 .. size-1, every
// `truncStride`-th) and on copies of `data` with one bit flipped (every bit of
// every `flipStride`-th byte, the bit chosen to vary with the offset when
// `oneBitPerByte`). The check only has to return; the sanitizer build finds
// what goes wrong inside.
inline void ForEachMutation(ByteView data, std::size_t truncStride, std::size_t flipStride,
                            bool oneBitPerByte, const std::function<void(ByteView)>& check) {
  for (std::size_t n = 0; n < data.size(); n += truncStride)
    check(data.first(n));
  Bytes copy(data.begin(), data.end());
  for (std::size_t i = 0; i < copy.size(); i += flipStride) {
    for (int bit = 0; bit < 8; ++bit) {
      if (oneBitPerByte && bit != static_cast<int>(i % 8)) continue;
      copy[i] ^= static_cast<std::uint8_t>(1u << bit);
      check(copy);
      copy[i] ^= static_cast<std::uint8_t>(1u << bit);
    }
  }
}

}  // namespace olvanta::testing
