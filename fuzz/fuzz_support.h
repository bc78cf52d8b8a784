// Shared helpers of the fuzz targets: checks that abort (so that libFuzzer
// records the input), and views of the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "certs/base/bytes.h"

// An invariant of the code under test. A failure prints the condition and
// aborts, which libFuzzer reports as a crash with the input saved.
#define FUZZ_CHECK(cond)                                                                \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)

namespace olvanta::fuzz {

inline ByteView View(const std::uint8_t* data, std::size_t size) {
  return ByteView(data, size);
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits the input at every occurrence of kFileSeparator into at most
// `max` parts (the rest stays in the last part). The separator is in the
// dictionaries of the targets that read several files from one input.
inline constexpr std::string_view kFileSeparator{"\x00\xffNEXT\xff\x00", 8};

template <class F>
void ForEachPart(ByteView data, std::size_t max, F&& f) {
  std::string_view rest(reinterpret_cast<const char*>(data.data()), data.size());
  for (std::size_t n = 1;; ++n) {
    std::size_t at = n < max ? rest.find(kFileSeparator) : std::string_view::npos;
    std::string_view part = rest.substr(0, at);
    f(ByteView(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + kFileSeparator.size());
  }
}

}  // namespace olvanta::fuzz
