// The PEM reader: every block of a text file into certificates, keys and
// notes. Besides the contract of the parsed record: a failure is one of the
// reader's own messages, and nothing readable is reported as nothing found.
#include "certs/codec/pem.h"
#include "certs/read/readers.h"
#include "fuzz_certs.h"

using namespace olvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  auto r = certs::parsePEM(in);
  fuzz::CheckParsed(r);
  if (r.ok()) {
    FUZZ_CHECK(r->format == certs::Format::kPem);
    return 0;
  }
  const std::string& m = r.error().Message();
  bool blockFailed = m.starts_with("A PEM certificate block cannot be parsed: ") ||
                     m.starts_with("A PEM private key block cannot be parsed: ") ||
                     m.starts_with("A PEM PKCS#7 block cannot be parsed: ");
  bool nothing = m == "No readable PEM certificate or private key blocks were found" ||
                 m.starts_with("An encrypted ") || m.starts_with("A PEM block of type ");
  FUZZ_CHECK(blockFailed || nothing);
  if (m == "No readable PEM certificate or private key blocks were found") {
    // Only when no block at all was found, or only "EC PARAMETERS" blocks.
    for (const auto& b : codec::FindPemBlocks(in))
      FUZZ_CHECK(b.label == "EC PARAMETERS");
  }
  return 0;
}
