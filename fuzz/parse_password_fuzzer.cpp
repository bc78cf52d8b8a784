// Parse with a password ("test-pass", the password of most PKCS#12
// fixtures): the PKCS#12 paths behind a verified MAC. A password matters only
// for PKCS#12 content; for anything else the answer equals the one without.
#include <string_view>

#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "fuzz_certs.h"

using namespace olvanta;

namespace {

constexpr std::string_view kPassword = "test-pass";

bool SameResult(const Result<certs::Parsed>& a, const Result<certs::Parsed>& b) {
  if (a.ok() != b.ok()) return false;
  if (!a.ok())
    return a.error().Message() == b.error().Message() && a.error().Kind() == b.error().Kind();
  if (a->format != b->format || a->notes != b->notes || a->keys.size() != b->keys.size() ||
      a->certificates.size() != b->certificates.size())
    return false;
  for (std::size_t i = 0; i < a->certificates.size(); ++i)
    if (!Equal(a->certificates[i]->Der(), b->certificates[i]->Der())) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  auto r = certs::Parse(in, kPassword);
  fuzz::CheckParsed(r);
  if (!r.ok()) FUZZ_CHECK(!r.error().Is(certs::ErrPasswordRequired));

  // Content that cannot reach the PKCS#12 reader reads the same without the
  // password.
  bool pem = fuzz::Text(data, size).find("-----BEGIN ") != std::string_view::npos;
  bool pkcs12 = certs::IsPKCS12(in);
  if (!pkcs12 && !pem) {
    auto decoded = certs::bareBase64(in);
    pkcs12 = decoded && certs::IsPKCS12(*decoded);
  }
  if (pem || !pkcs12) FUZZ_CHECK(SameResult(r, certs::Parse(in, "")));
  return 0;
}
