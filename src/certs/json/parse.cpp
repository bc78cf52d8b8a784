// Strict RFC 8259 parser: recursive descent with an explicit depth limit.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

#include "certs/base/bytes.h"
#include "certs/json/json.h"

namespace olvanta::json {
namespace {

// Run makes one pass over the text: parseValue looks at the byte at p_ and hands on to the method
// for that kind of value, and arrays and objects call it again for their contents. Each of these
// methods starts with p_ on the first byte of its construct and, on success, leaves it just past
// the last. On failure they return false after fail has recorded the reason, and the callers
// return without reading on. A Parser serves one Run, since p_ and the recorded error are not
// reset.
class Parser {
 public:
  explicit Parser(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  Result<Value> Run() {
    Value v;
    skipSpace();
    if (!parseValue(v, 0)) {
      // Containers are attached to `v` before they are filled, so a failed parse leaves what was
      // read so far in `v`, and the wipe reaches those strings and names.
      v.Wipe();
      return makeError();
    }
    skipSpace();
    if (p_ != end_) {
      v.Wipe();
      fail("unexpected text after the value");
      return makeError();
    }
    return v;
  }

 private:
  // Returns false so that callers can write `return fail(...)`. The first failure is the one kept,
  // and its position is wherever p_ stands, which is why some callers move p_ back before calling.
  bool fail(const char* reason) {
    if (reason_ == nullptr) {
      reason_ = reason;
      errorAt_ = static_cast<std::size_t>(p_ - begin_);
    }
    return false;
  }
  // Needs an earlier call of fail, because reason_ is null until then. The byte position counts
  // from 0.
  Error makeError() const {
    return Error(std::string("The JSON text is not valid: ") + reason_ + " at byte " +
                 std::to_string(errorAt_));
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
      ++p_;
  }

  // The length test comes first so that memcmp cannot read past end_. On a mismatch p_ stays on
  // the word's first byte. What follows the word is left to the caller: for "nullx" this succeeds,
  // and Run then refuses the "x".
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return fail("unexpected character");
    }
    p_ += word.size();
    return true;
  }

  bool parseValue(Value& out, int depth) {
    if (p_ == end_) return fail("unexpected end of text");
    switch (*p_) {
      case '{':
        // Run passes depth 0, so an outermost container has depth 1; scalars do not add to it.
        return parseObject(out, depth + 1);
      case '[':
        return parseArray(out, depth + 1);
      case '"': {
        std::string s;
        if (!parseString(s)) {
          // The partial text is still in this local string, which the wipe in Run cannot reach.
          SecureWipe(s);
          return false;
        }
        out = Value(std::move(s));  // moves the heap buffer, not the characters
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = Value(true);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = Value(false);
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = Value(nullptr);
        return true;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parseNumber(out);
        return fail("unexpected character");
    }
  }

  bool parseArray(Value& out, int depth) {
    if (depth > Value::kMaxDepth) return fail("nesting too deep");
    ++p_;  // '['
    out = Value::Array();
    // This refers into `out` itself, so elements go straight into the caller's tree; assigning to
    // `out` again would leave it dangling.
    Value::Elements& elements = out.AsArray();
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    for (;;) {
      elements.emplace_back();
      if (!parseValue(elements.back(), depth)) return false;
      skipSpace();
      if (p_ == end_) return fail("unexpected end of text");
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return fail("expected \",\" or \"]\"");
      ++p_;
      // The loop now requires another value, so "[1,]" fails at the "]" with "unexpected
      // character".
      skipSpace();
    }
  }

  bool parseObject(Value& out, int depth) {
    if (depth > Value::kMaxDepth) return fail("nesting too deep");
    const char* start = p_;
    ++p_;  // '{'
    out = Value::Object();
    Value::Members& members = out.AsObject();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    for (;;) {
      if (p_ == end_) return fail("unexpected end of text");
      if (*p_ != '"') return fail("expected a member name");
      members.emplace_back();
      if (!parseString(members.back().first)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return fail("expected \":\"");
      ++p_;
      skipSpace();
      if (!parseValue(members.back().second, depth)) return false;
      skipSpace();
      if (p_ == end_) return fail("unexpected end of text");
      if (*p_ == '}') {
        ++p_;
        break;
      }
      if (*p_ != ',') return fail("expected \",\" or \"}\"");
      ++p_;
      skipSpace();
    }
    if (hasDuplicateNames(members)) {
      p_ = start;
      return fail("duplicate member name in the object");
    }
    return true;
  }

  static bool hasDuplicateNames(const Value::Members& members) {
    // Up to 8 names are compared pairwise, at most 28 comparisons and no allocation. Larger
    // objects sort views of the names, which puts equal ones side by side and avoids quadratic
    // work.
    if (members.size() <= 8) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        for (std::size_t j = i + 1; j < members.size(); ++j) {
          if (members[i].first == members[j].first) return true;
        }
      }
      return false;
    }
    std::vector<std::string_view> names;
    names.reserve(members.size());
    for (const auto& m : members)
      names.push_back(m.first);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
  }

  // number = [ "-" ] int [ frac ] [ exp ] (RFC 8259 section 6).
  bool parseNumber(Value& out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
    const char* intStart = p_;
    if (*p_ == '0') {
      ++p_;
      // p_ is already past the zero, so "01" is reported at its second digit.
      if (p_ != end_ && *p_ >= '0' && *p_ <= '9') return fail("leading zero in a number");
    } else {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
    }
    const char* intEnd = p_;
    bool integer = true;
    // The range stays empty when there is no fraction, so the search for a non-zero digit below
    // adds nothing.
    const char* fracStart = p_;
    const char* fracEnd = p_;
    if (p_ != end_ && *p_ == '.') {
      // A fraction or an exponent makes the value a double even when it is whole: "1.0" and "1e2"
      // are not stored as integers.
      integer = false;
      ++p_;
      fracStart = p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
        ++p_;
      fracEnd = p_;
    }
    int64_t exponent = 0;  // saturates; only its rough size matters below
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      bool expNegative = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
        expNegative = *p_ == '-';
        ++p_;
      }
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
        // Past the bound, digits are still consumed but no longer counted, so the result is at
        // most 9999999999 and cannot overflow int64.
        if (exponent < 1000000000) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (expNegative) exponent = -exponent;
    }
    // "-0" is kept as the double -0.0 so that its sign survives.
    if (integer && !(negative && intEnd - intStart == 1 && *intStart == '0')) {
      int64_t i = 0;
      auto r = std::from_chars(start, p_, i);
      // 9223372036854775807 still fits here, while 9223372036854775808 is out of range and becomes
      // a double.
      if (r.ec == std::errc() && r.ptr == p_) {
        out = Value(i);
        return true;
      }
      // Beyond int64: fall through to a double.
    }
    double d = 0;
    auto r = std::from_chars(start, p_, d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small to represent becomes zero; too large is refused. The decimal
      // position of the first non-zero digit tells which of the two it is.
      const char* first = std::find_if(intStart, intEnd, [](char c) { return c != '0'; });
      // This becomes the rough power of ten of the value. "1e400" gives 400 + 1 = 401 and is
      // refused; "1e-400" gives -400 + 1 = -399 and becomes zero; "0.001e-400" gives -400 - 2 =
      // -402 and becomes zero too.
      int64_t magnitude = exponent;
      if (first != intEnd) {
        magnitude += intEnd - first;
      } else {
        magnitude -= std::find_if(fracStart, fracEnd, [](char c) { return c != '0'; }) - fracStart;
      }
      if (magnitude > 0) {
        // Moves the reported position from the end of the number to its start.
        p_ = start;
        return fail("number out of range");
      }
      out = Value(negative ? -0.0 : 0.0);
      return true;
    }
    if (r.ec != std::errc() || r.ptr != p_) {
      p_ = start;
      return fail("invalid number");
    }
    out = Value(d);
    return true;
  }

  static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // p_ moves only once all four digits are valid, so an error points to the first digit. The
  // digits "00e9" build up 0, 0, 0xE, 0xE9.
  bool parseHex4(uint32_t& cp) {
    if (end_ - p_ < 4) return fail("invalid \\u escape");
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hexValue(p_[i]);
      if (h < 0) return fail("invalid \\u escape");
      cp = cp << 4 | static_cast<uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  // `cp` must be at most 0x10FFFF and not a surrogate, which parseString ensures before calling.
  // Shifts bind tighter than `&` and `|`, so each line shifts first. U+20AC becomes E2 82 AC.
  static void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Length of the valid UTF-8 sequence (RFC 3629) starting at p_ whose lead
  // byte is >= 0x80, or 0 when it is not valid.
  std::size_t utf8Length() const {
    const auto* s = reinterpret_cast<const unsigned char*>(p_);
    std::size_t left = static_cast<std::size_t>(end_ - p_);
    unsigned char c = s[0];
    std::size_t n;
    // These bound the second byte. After E0 and F0 the low values would be overlong forms, so E0
    // 80 80 is refused; the lead bytes C0 and C1 could only begin overlong forms and are left out
    // below.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return 0;
    }
    // Must come before the reads of s[1] and beyond, which could otherwise pass end_.
    if (left < n) return 0;
    if (s[1] < lo || s[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i) {
      if (s[i] < 0x80 || s[i] > 0xBF) return 0;
    }
    return n;
  }

  // Reads the string at p_ into the empty `out`, whose buffer is reserved
  // first: at least as long as the string's text (no escape decodes to more
  // bytes than it is written with), so it never grows and leaves no copy
  // behind, and beyond the short-string storage, so moving it moves no
  // characters.
  bool parseString(std::string& out) {
    ++p_;  // opening quote
    const char* q = p_;
    // Looks for the closing quote without checking the text. A backslash takes the next byte with
    // it, so an escaped quote does not end the scan, and the `> 1` test keeps q from passing end_
    // when the text stops at a backslash.
    while (q != end_ && *q != '"')
      q += (*q == '\\' && end_ - q > 1) ? 2 : 1;
    // Where an empty string has a capacity of 15, the text "abc" reserves 16 bytes, not 3, and so
    // lives on the heap.
    out.reserve(std::max(static_cast<std::size_t>(q - p_), std::string().capacity() + 1));
    for (;;) {
      // Copy the run of plain characters in one go.
      const char* run = p_;
      while (p_ != end_) {
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++p_;
          continue;
        }
        std::size_t n = utf8Length();
        if (n == 0) {
          out.append(run, p_);
          return fail("invalid UTF-8 in a string");
        }
        p_ += n;
      }
      out.append(run, p_);
      if (p_ == end_) return fail("unterminated string");
      char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c != '\\') return fail("control character in a string");
      ++p_;
      if (p_ == end_) return fail("unterminated string");
      // The increment steps past the escape letter; the default case undoes it so that the error
      // points to that letter.
      switch (*p_++) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          // p_ is past the "u", so this is the backslash, where surrogate errors are reported.
          const char* escape = p_ - 2;
          uint32_t cp;
          if (!parseHex4(cp)) return false;
          // A pair has to begin with its high half, so a low half met here has no partner.
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            p_ = escape;
            return fail("lone surrogate in a \\u escape");
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
              p_ = escape;
              return fail("lone surrogate in a \\u escape");
            }
            p_ += 2;
            if (!parseHex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) {
              p_ = escape;
              return fail("lone surrogate in a \\u escape");
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          --p_;
          return fail("invalid escape in a string");
      }
    }
  }

  // The text is borrowed, not copied. p_ stays between begin_ and end_, and end_ is one past the
  // last byte, so p_ has to be compared with it before being read.
  const char* begin_;
  const char* p_;
  const char* end_;
  const char* reason_ = nullptr;
  std::size_t errorAt_ = 0;
};

}  // namespace

// Strings are copied out of `text` as they are decoded, so the result does not depend on its
// lifetime.
Result<Value> Value::Parse(std::string_view text) {
  return Parser(text).Run();
}

}  // namespace olvanta::json
