#include "certs/codec/pem.h"

#include <cstring>

#include "certs/codec/base64.h"

namespace olvanta::codec {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Drops the white space that may end a BEGIN or END line.
std::string_view trimLineEnd(std::string_view s) {
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Line-oriented view of the text. Positions are byte offsets; a line starts at
// 0 or after an LF.
class Text {
 public:
  explicit Text(std::string_view s) : s_(s) {}

  std::size_t size() const { return s_.size(); }

  // Offset of the LF that ends the line starting at `pos`, or size().
  std::size_t lineEnd(std::size_t pos) const {
    const void* nl = std::memchr(s_.data() + pos, '\n', s_.size() - pos);
    return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s_.data()) : s_.size();
  }
  // Start of the next line after the line at `pos` (size() for the last).
  std::size_t nextLine(std::size_t pos) const {
    std::size_t e = lineEnd(pos);
    return e == s_.size() ? e : e + 1;
  }
  // The content of the line at `pos`, without its LF and a CR before it.
  std::string_view line(std::size_t pos) const {
    std::string_view l = s_.substr(pos, lineEnd(pos) - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return l;
  }
  std::string_view range(std::size_t from, std::size_t to) const {
    return s_.substr(from, to - from);
  }

  // Start of the first line at or after the line start `from` that begins
  // with `prefix`, or size().
  std::size_t findLineWithPrefix(std::size_t from, std::string_view prefix) const {
    std::size_t pos = from;
    while (pos < s_.size()) {
      std::size_t hit = s_.find(prefix, pos);
      if (hit == std::string_view::npos) return s_.size();
      if (hit == 0 || s_[hit - 1] == '\n') return hit;
      pos = hit + 1;
    }
    return s_.size();
  }

  // Start of the first line at or after the line start `from` without ":"
  // (size() when every remaining line has one).
  std::size_t findLineWithoutColon(std::size_t from) const {
    std::size_t pos = from;
    while (pos < s_.size()) {
      if (line(pos).find(':') == std::string_view::npos) return pos;
      pos = nextLine(pos);
    }
    return s_.size();
  }

 private:
  std::string_view s_;
};

// Remembers the answer of a forward search so that candidates, which are
// visited in increasing order, never rescan the same text: the first match
// at or after `from` is also the first match at or after any later position
// up to the match itself.
class ForwardSearch {
 public:
  template <class F>
  std::size_t find(std::size_t from, F search) {
    if (!valid_ || from < from_ || from > answer_) {
      answer_ = search(from);
      from_ = from;
      valid_ = true;
    }
    return answer_;
  }

 private:
  bool valid_ = false;
  std::size_t from_ = 0;
  std::size_t answer_ = 0;
};

}  // namespace

bool PemBlock::HasHeader(std::string_view name) const {
  return Header(name) != nullptr;
}

const std::string* PemBlock::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return &v;
  }
  return nullptr;
}

std::vector<PemBlock> FindPemBlocks(ByteView data) {
  const Text text(AsChars(data));
  std::vector<PemBlock> blocks;
  ForwardSearch headerEnd;
  ForwardSearch endLine;
  // The body range of the last candidate whose Base64 failed: candidates
  // whose BEGIN lines all lie in one run of header-like lines share a body,
  // which is decoded once.
  std::size_t failedBodyFrom = 0, failedBodyTo = 0;
  std::size_t endTextAt = text.size();
  std::string_view endText;

  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t begin = text.findLineWithPrefix(pos, kBegin);
    if (begin == text.size()) break;
    const std::size_t afterBegin = text.nextLine(begin);
    pos = afterBegin;  // where the search resumes if this candidate fails

    // "-----BEGIN " label "-----", then only white space (RFC 7468 *WSP).
    const std::string_view beginLine = trimLineEnd(text.line(begin));
    if (beginLine.size() < kBegin.size() + kDashes.size() || !beginLine.ends_with(kDashes)) {
      continue;
    }
    const std::string_view label =
        beginLine.substr(kBegin.size(), beginLine.size() - kBegin.size() - kDashes.size());
    if (afterBegin == text.size()) continue;  // nothing after the BEGIN line

    const std::size_t bodyFrom = headerEnd.find(
        afterBegin, [&](std::size_t from) { return text.findLineWithoutColon(from); });
    const std::size_t end = endLine.find(
        bodyFrom, [&](std::size_t from) { return text.findLineWithPrefix(from, kEnd); });
    if (end == text.size()) continue;

    // "-----END " label "-----", then only white space. Many candidates can
    // meet the same END line, which is read once.
    if (end != endTextAt) {
      endTextAt = end;
      endText = trimLineEnd(text.line(end));
    }
    if (endText.size() != kEnd.size() + label.size() + kDashes.size() ||
        endText.substr(kEnd.size(), label.size()) != label || !endText.ends_with(kDashes)) {
      continue;
    }

    if (bodyFrom == failedBodyFrom && end == failedBodyTo) continue;
    std::optional<Bytes> body = Base64DecodeSkippingSpace(text.range(bodyFrom, end));
    if (!body) {
      failedBodyFrom = bodyFrom;
      failedBodyTo = end;
      continue;
    }

    PemBlock block;
    block.label = std::string(label);
    for (std::size_t h = afterBegin; h < bodyFrom; h = text.nextLine(h)) {
      std::string_view l = text.line(h);
      std::size_t colon = l.find(':');
      block.headers.emplace_back(std::string(trimBlanks(l.substr(0, colon))),
                                 std::string(trimBlanks(l.substr(colon + 1))));
    }
    block.data = std::move(*body);
    blocks.push_back(std::move(block));
    pos = text.nextLine(end);
  }
  return blocks;
}

namespace {

// The text is built in one buffer reserved to its final size.
template <class Str, Str (*encode)(ByteView)>
Str pemBlockOf(std::string_view label, ByteView der) {
  const Str b64 = encode(der);
  Str out;
  out.reserve(b64.size() + (b64.size() + 63) / 64 + 2 * (label.size() + 16) + 2);
  out.append(kBegin).append(label).append(kDashes).push_back('\n');
  for (std::size_t i = 0; i < b64.size(); i += 64) {
    out.append(b64, i, 64);
    out.push_back('\n');
  }
  out.append(kEnd).append(label).append(kDashes).push_back('\n');
  return out;
}

}  // namespace

std::string EncodePemBlock(std::string_view label, ByteView der) {
  return pemBlockOf<std::string, Base64Encode>(label, der);
}

SecretString EncodeSecretPemBlock(std::string_view label, ByteView der) {
  return pemBlockOf<SecretString, Base64EncodeSecret>(label, der);
}

}  // namespace olvanta::codec
