// The X.509 certificate parser (RFC 5280) and everything the analysis reads
// of a certificate: descriptions, identifiers, the public key, the
// self-signature check.
#include "certs/x509/certificate.h"
#include "fuzz_certs.h"

using namespace olvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  auto one = certs::ParseCertificate(in);
  if (one.ok()) {
    FUZZ_CHECK(Equal((*one)->Der(), in));
    FUZZ_CHECK((*one)->Der().data() != data);  // its own copy
    fuzz::TouchCertificate(**one);
  } else {
    FUZZ_CHECK(one.error().Message().starts_with("x509: "));
  }
  // The concatenated form: accepted exactly when the pieces are.
  auto list = certs::ParseCertificates(in);
  if (one.ok()) FUZZ_CHECK(list.ok() && list->size() == 1);
  if (list.ok()) {
    std::size_t total = 0;
    for (const auto& c : *list) {
      total += c->Der().size();
      if (list->size() > 1) fuzz::TouchCertificate(*c);
    }
    FUZZ_CHECK(total == size);
  }
  // The public key alone, as a SubjectPublicKeyInfo.
  auto spki = certs::ParseSubjectPublicKeyInfo(in);
  if (spki.ok()) fuzz::TouchPublicKey(*spki);
  return 0;
}
