// Cryptographically secure random bytes from the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "certs/base/bytes.h"
#include "certs/base/result.h"

namespace olvanta::crypto {

// `n` random bytes from the kernel's generator (getrandom(2), blocking only
// until the generator has been seeded once after boot).
// Errors: "The operating system cannot provide random bytes".
Result<Bytes> RandomBytes(std::size_t n);

// Fills `out` the same way.
Status RandomFill(std::span<std::uint8_t> out);

}  // namespace olvanta::crypto
