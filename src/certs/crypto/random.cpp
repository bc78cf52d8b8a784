/*
 * Fills memory with random bytes from the kernel, looping until the whole request is met.
 */
#include "certs/crypto/random.h"

#include <sys/random.h>

#include <cerrno>

namespace olvanta::crypto {

Status RandomFill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error("The operating system cannot provide random bytes");
    }
    // getrandom may deliver fewer bytes than asked, so the next call continues after those already
    // written.
    done += static_cast<std::size_t>(got);
  }
  return Ok();
}

Result<Bytes> RandomBytes(std::size_t n) {
  Bytes out(n);
  OLV_RETURN_IF_ERROR(RandomFill(out));
  return out;
}

}  // namespace olvanta::crypto
