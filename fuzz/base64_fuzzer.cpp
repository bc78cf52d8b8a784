// Base64 (RFC 4648): the strict decoder, the white-space-skipping decoder of
// PEM bodies and the bare-Base64 detection of Parse, checked against each
// other and against the encoder.
#include <algorithm>

#include "certs/codec/base64.h"
#include "fuzz_support.h"

namespace {

using namespace olvanta;

bool IsSpace(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::Text(data, size);

  // Any bytes survive encoding and decoding.
  std::string encoded = codec::Base64Encode(fuzz::View(data, size));
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  auto back = codec::Base64Decode(encoded);
  FUZZ_CHECK(back && Equal(*back, fuzz::View(data, size)));

  // The strict decoder accepts the text only in canonical length; decoding
  // and encoding again may differ only in the unused bits of the last group.
  auto strict = codec::Base64Decode(text);
  if (strict) {
    FUZZ_CHECK(text.size() % 4 == 0);
    FUZZ_CHECK(strict->size() == text.size() / 4 * 3 - std::count(text.begin(), text.end(), '='));
    std::string again = codec::Base64Encode(*strict);
    FUZZ_CHECK(again.size() == text.size());
    std::size_t last = text.empty() ? 0 : text.size() - 4;
    FUZZ_CHECK(text.substr(0, last) == std::string_view(again).substr(0, last));
  }

  // Skipping white space is the strict decoder over the text without it.
  std::string stripped;
  std::copy_if(text.begin(), text.end(), std::back_inserter(stripped),
               [](char c) { return !IsSpace(c); });
  auto skipping = codec::Base64DecodeSkippingSpace(text);
  auto ofStripped = codec::Base64Decode(stripped);
  FUZZ_CHECK(skipping.has_value() == ofStripped.has_value());
  if (skipping) FUZZ_CHECK(*skipping == *ofStripped);

  // Bare Base64: the same, with at least 64 characters.
  auto bare = codec::BareBase64(fuzz::View(data, size));
  if (stripped.size() < 64) {
    FUZZ_CHECK(!bare);
  } else {
    FUZZ_CHECK(bare.has_value() == ofStripped.has_value());
    if (bare) FUZZ_CHECK(*bare == *ofStripped);
  }
  return 0;
}
