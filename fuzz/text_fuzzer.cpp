// Text helpers that every message and every same-file test relies on: the
// UTF-8 decoder, the "%q" quoting of labels taken from files, and the
// case-folding path comparison. Quoting must give one clean line in quotes
// whatever the bytes; the comparison must be an equivalence.
#include "certs/base/text.h"
#include "certs/read/read.h"
#include "fuzz_support.h"

using namespace olvanta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::Text(data, size);

  // Decoding advances on every byte and agrees with the count; what decodes
  // encodes back to the same bytes.
  std::size_t pos = 0, n = 0;
  std::string again;
  bool valid = true;
  while (pos < text.size()) {
    std::size_t before = pos;
    int32_t cp = DecodeUtf8(text, pos);
    FUZZ_CHECK(pos > before && pos <= text.size());
    if (cp < 0) {
      FUZZ_CHECK(pos == before + 1);
      valid = false;
    } else {
      FUZZ_CHECK(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
      AppendUtf8(again, cp);
    }
    ++n;
  }
  FUZZ_CHECK(n == CountCodePoints(text));
  if (valid) FUZZ_CHECK(again == text);

  // The quoted form: in double quotes, printable, no bare quote inside, and
  // valid UTF-8.
  std::string q = Quote(text);
  FUZZ_CHECK(q.size() >= 2 && q.front() == '"' && q.back() == '"');
  for (std::size_t i = 1; i + 1 < q.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(q[i]);
    FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    if (c == '\\') {
      ++i;  // the escaped character
      FUZZ_CHECK(i + 1 < q.size());
    } else {
      FUZZ_CHECK(c != '"');
    }
  }
  std::size_t qpos = 0;
  while (qpos < q.size())
    FUZZ_CHECK(DecodeUtf8(q, qpos) >= 0);

  // The path comparison: reflexive and symmetric, folding at least as
  // generous as the exact test, and simple folding idempotent.
  std::size_t cut = text.find('\n');
  std::string_view a = text.substr(0, cut);
  std::string_view b = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  for (bool fold : {false, true}) {
    FUZZ_CHECK(certs::SamePathText(a, a, fold));
    FUZZ_CHECK(certs::SamePathText(a, b, fold) == certs::SamePathText(b, a, fold));
  }
  if (certs::SamePathText(a, b, false)) FUZZ_CHECK(certs::SamePathText(a, b, true));
  pos = 0;
  while (pos < text.size()) {
    int32_t cp = DecodeUtf8(text, pos);
    if (cp >= 0) FUZZ_CHECK(certs::SimpleFold(certs::SimpleFold(cp)) == certs::SimpleFold(cp));
  }
  return 0;
}
