// The PEM block locator (RFC 7468): every block it finds must be one that the
// encoder would find again; a block written by the encoder around any label
// and bytes must be found exactly, also amid the fuzzed text.
#include "certs/codec/pem.h"
#include "fuzz_support.h"

namespace {

using namespace olvanta;

// A label the encoder may write: printable ASCII without "-" at either end.
bool GoodLabel(std::string_view s) {
  if (s.empty() || s.front() == '-' || s.back() == '-' || s.front() == ' ' || s.back() == ' ')
    return false;
  for (char c : s) {
    if (c < 0x21 || c > 0x7e) {
      if (c != ' ') return false;
    }
  }
  return s.find("-----") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteView in = fuzz::View(data, size);
  std::vector<codec::PemBlock> blocks = codec::FindPemBlocks(in);
  std::size_t decoded = 0;
  for (const auto& b : blocks) {
    decoded += b.data.size();
    // Re-encoding a found block and reading it back gives the same block.
    if (GoodLabel(b.label)) {
      std::string again = codec::EncodePemBlock(b.label, b.data);
      auto round = codec::FindPemBlocks(AsBytes(again));
      FUZZ_CHECK(round.size() == 1);
      FUZZ_CHECK(round[0].label == b.label && round[0].data == b.data && round[0].headers.empty());
    }
  }
  // A Base64 body holds at most 3 bytes per 4 input characters.
  FUZZ_CHECK(decoded <= size / 4 * 3);

  // The input used as a label and as data inside a strict block, after
  // fuzzed text that ends in a line feed.
  std::string_view text = fuzz::Text(data, size);
  std::size_t cut = text.find('\n');
  if (cut != std::string_view::npos) {
    std::string_view label = text.substr(0, std::min<std::size_t>(cut, 40));
    if (GoodLabel(label)) {
      std::string block = codec::EncodePemBlock(label, in);
      std::string doc = std::string(text.substr(0, cut + 1)) + block;
      auto found = codec::FindPemBlocks(AsBytes(doc));
      bool seen = false;
      for (const auto& b : found)
        seen |= (b.label == label && Equal(b.data, in));
      FUZZ_CHECK(seen);
    }
  }
  return 0;
}
