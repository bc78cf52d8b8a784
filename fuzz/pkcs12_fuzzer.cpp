// The PKCS#12 decoder on raw files: the MAC check (HMAC and PBMAC1, the
// empty and the zero-length password), files without a MAC (decrypted with
// the empty password), both decodings, and parsePKCS12 above them.
#include "certs/pkcs/pkcs12.h"
#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "fuzz_certs.h"

using namespace olvanta;

namespace {

void CheckDecoderError(const Error& e) {
  // The decoder's own messages carry its prefix; the parsers' pass as they are.
  FUZZ_CHECK(!e.Message().empty());
  if (e.Is(certs::ErrDecryptionPasswordIncorrect))
    FUZZ_CHECK(e.Message() == "pkcs12: decryption password incorrect");
}

void Decode(ByteView in, std::string_view password) {
  auto chain = certs::DecodePkcs12Chain(in, password);
  if (chain.ok()) {
    FUZZ_CHECK(chain->key != nullptr && chain->certificate != nullptr);
    fuzz::TouchCertificate(*chain->certificate);
    for (const auto& c : chain->caCertificates)
      fuzz::TouchCertificate(*c);
    fuzz::TouchKey(*chain->key);
  } else {
    CheckDecoderError(chain.error());
  }
  auto store = certs::DecodePkcs12TrustStore(in, password);
  if (store.ok()) {
    for (const auto& c : *store)
      fuzz::TouchCertificate(*c);
  } else {
    CheckDecoderError(store.error());
    // The MAC is checked before anything else differs between the two.
    if (!chain.ok() && chain.error().Is(certs::ErrDecryptionPasswordIncorrect))
      FUZZ_CHECK(store.error().Is(certs::ErrDecryptionPasswordIncorrect));
  }

  auto parsed = certs::parsePKCS12(in, password);
  fuzz::CheckParsed(parsed);
  if (parsed.ok()) {
    FUZZ_CHECK(parsed->format == certs::Format::kPkcs12);
  } else if (parsed.error().Is(certs::ErrPasswordRequired)) {
    FUZZ_CHECK(password.empty());
  } else if (parsed.error().Is(certs::ErrPasswordIncorrect)) {
    FUZZ_CHECK(!password.empty());
  } else {
    const std::string& m = parsed.error().Message();
    FUZZ_CHECK(m.starts_with("The PKCS#12 file cannot be read: ") ||
               m.starts_with("unsupported private key type "));
    FUZZ_CHECK(m.find("pkcs12: ") != 33);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  Decode(in, "");
  Decode(in, "test-pass");
  return 0;
}
