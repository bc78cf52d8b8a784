// Parse with no password, as a file is read when it is added: format
// detection and every reader behind it.
#include "certs/read/read.h"
#include "fuzz_certs.h"

using namespace olvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = certs::Parse(fuzz::View(data, size), "");
  fuzz::CheckParsed(r);
  if (!r.ok()) {
    // Without a password, an incorrect password cannot be the answer.
    FUZZ_CHECK(!r.error().Is(certs::ErrPasswordIncorrect));
    if (size == 0) FUZZ_CHECK(r.error().Is(certs::ErrFileEmpty));
  }
  return 0;
}
