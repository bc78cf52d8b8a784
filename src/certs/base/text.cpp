/*
 * Decodes and encodes UTF-8 and builds quoted, escaped text on top of the decoder. DecodeUtf8
 * moves the caller's position forward by at least one byte per call, so the loops in
 * CountCodePoints and Quote end whatever bytes they meet. Quote takes one code point at a time and
 * either copies its source bytes or writes an escape; Printable decides for those without a short
 * escape.
 */
#include "certs/base/text.h"

#include <cstdint>
#include <cstdio>

namespace olvanta {

// Needs pos < s.size(), because the first byte is read unchecked. For e2 82 ac, cp goes 0x2, 0x82,
// 0x20ac and pos advances by 3.
int32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  std::uint8_t c = b(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int len;
  int32_t cp;
  int32_t min;
  // 80 to bf are continuation bytes, and c0 and c1 could only start overlong forms of ASCII, so
  // none of them is taken as a first byte.
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2, cp = c & 0x1f, min = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3, cp = c & 0x0f, min = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++pos;
    return -1;
  }
  if (pos + len > s.size()) {
    ++pos;
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    std::uint8_t t = b(pos + i);
    if ((t & 0xc0) != 0x80) {
      // Skips the lead byte alone, so good text behind it survives: in e2 41 42 the 41 and 42 are
      // still read as A and B.
      ++pos;
      return -1;
    }
    cp = cp << 6 | (t & 0x3f);
  }
  // Catches what the lead byte cannot rule out: e0 80 80 decodes to 0, below its min of 0x800, and
  // f4 90 80 80 to 0x110000.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++pos;
    return -1;
  }
  pos += len;
  return cp;
}

void AppendUtf8(std::string& out, int32_t cp) {
  if (cp < 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+00E9 becomes c3 a9: 0xe9 >> 6 = 3 goes into the lead byte and the low six bits, 0x29, into
    // the next.
    out.push_back(static_cast<char>(0xc0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size(); ++n)
    DecodeUtf8(s, pos);
  return n;
}

namespace {

// Characters that are not graphic: controls, format characters, separators
// other than the ASCII space, private use and non-characters.
bool Printable(int32_t cp) {
  if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return false;
  if (cp == 0xad || cp == 0x61c || cp == 0x180e) return false;
  if (cp >= 0x2000 && cp <= 0x200f) return false;  // spaces and format marks
  if (cp >= 0x2028 && cp <= 0x202f) return false;
  if (cp >= 0x205f && cp <= 0x206f) return false;
  if (cp == 0x3000 || cp == 0xfeff || (cp >= 0xfff9 && cp <= 0xfffb)) return false;
  if ((cp >= 0x600 && cp <= 0x605) || cp == 0x6dd || cp == 0x70f || cp == 0x890 || cp == 0x891 ||
      cp == 0x8e2)
    return false;  // format characters of Arabic and Syriac
  if (cp == 0x110bd || cp == 0x110cd || (cp >= 0x13430 && cp <= 0x1343f) ||
      (cp >= 0x1bca0 && cp <= 0x1bca3) || (cp >= 0x1d173 && cp <= 0x1d17a) ||
      (cp >= 0xe0000 && cp <= 0xe007f))
    return false;  // format characters and tags beyond the BMP
  if (cp >= 0xfff0 && cp <= 0xfff8) return false;
  if (cp >= 0xe000 && cp <= 0xf8ff) return false;
  // The mask drops the lowest bit and the plane number, so the first test matches the last two
  // code points of every plane, such as U+1FFFE and U+1FFFF.
  if ((cp & 0xfffe) == 0xfffe || (cp >= 0xfdd0 && cp <= 0xfdef)) return false;
  if (cp >= 0xf0000) return false;
  if (cp == 0xa0 || cp == 0x1680) return false;
  return true;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  // The longest escape, \U with eight digits, takes 10 characters and the terminating zero.
  char buf[16];
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t start = pos;
    int32_t cp = DecodeUtf8(s, pos);
    if (cp < 0) {
      // An invalid sequence advances pos by one byte, so s[start] is the whole of what was
      // skipped.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<std::uint8_t>(s[start]));
      out += buf;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
    }
    if (Printable(cp)) {
      out.append(s.substr(start, pos - start));
    } else if (cp < 0x80) {
      // Reached by the ASCII controls without a short escape and by 0x7f: 0x1b becomes \x1b.
      std::snprintf(buf, sizeof buf, "\\x%02x", cp);
      out += buf;
    } else if (cp < 0x10000) {
      std::snprintf(buf, sizeof buf, "\\u%04x", cp);
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "\\U%08x", cp);
      out += buf;
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace olvanta
