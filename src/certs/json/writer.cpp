/*
 * Turns values into JSON text, compact or indented, collected in out_. Before a value is written,
 * beforeValue uses the innermost entry of stack_ to decide on the comma and line break; inside an
 * object Key does that work and has to precede each value. Begin and End calls must nest. With a
 * sink set, text is handed on when a container closes or a branch is joined, so out_ then holds
 * only what has not been delivered.
 */
#include <charconv>
#include <cmath>

#include "certs/json/json.h"

namespace olvanta::json {
namespace {

// Length of the valid UTF-8 sequence (RFC 3629) at s[0] (a byte >= 0x80), or
// 0 when that byte does not start one.
std::size_t validUtf8Length(const unsigned char* s, std::size_t left) {
  // The bounds lo and hi apply to the second byte: they shut out overlong forms after E0 and F0,
  // surrogates after ED and values above U+10FFFF after F4.
  unsigned char c = s[0];
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left < n || s[1] < lo || s[1] > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if (s[i] < 0x80 || s[i] > 0xBF) return 0;
  }
  return n;
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void AppendQuoted(std::string& out, std::string_view str) {
  const auto* s = reinterpret_cast<const unsigned char*>(str.data());
  const std::size_t n = str.size();
  out.push_back('"');
  std::size_t i = 0;
  while (i < n) {
    // Copy the run of characters that need no escape in one go.
    std::size_t run = i;
    for (;;) {
      if (i == n) break;
      unsigned char c = s[i];
      if (c < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') break;
      if (c < 0x80) {
        ++i;
        continue;
      }
      std::size_t len = validUtf8Length(s + i, n - i);
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
      if (len == 0 || (len == 3 && c == 0xE2 && s[i + 1] == 0x80 && (s[i + 2] & 0xFE) == 0xA8)) {
        break;
      }
      i += len;
    }
    out.append(str.data() + run, i - run);
    if (i == n) break;
    unsigned char c = s[i];
    // `continue` acts on the outer while loop, so a short escape starts a new run; other bytes
    // reach the tests below.
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
      ++i;
    } else if (c == 0xE2 && validUtf8Length(s + i, n - i) == 3) {
      // A valid sequence led by E2 stops the run only for these two characters, so its third byte
      // tells them apart.
      out += s[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
      i += 3;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for one byte that is not valid UTF-8
      // Moving on by one byte means the next is tested afresh: a cut-off E2 82 gives two
      // replacement characters.
      ++i;
    }
  }
  out.push_back('"');
}

void Writer::newline(std::size_t depth) {
  out_.push_back('\n');
  out_.append(2 * depth, ' ');
}

void Writer::beforeValue() {
  if (stack_.empty()) {
    assert(out_.empty() && "a second top-level value");
    return;
  }
  Frame& f = stack_.back();
  if (f.object) {
    assert(f.keyPending && "a member value without its key");
    f.keyPending = false;
    return;  // Key wrote the separator, the line break and ": "
  }
  if (f.count++ > 0) out_.push_back(',');
  if (style_ == Style::kIndented) newline(stack_.size());
}

void Writer::Key(std::string_view key) {
  assert(!stack_.empty() && stack_.back().object && !stack_.back().keyPending);
  Frame& f = stack_.back();
  if (f.count++ > 0) out_.push_back(',');
  if (style_ == Style::kIndented) newline(stack_.size());
  AppendQuoted(out_, key);
  out_ += style_ == Style::kIndented ? ": " : ":";
  f.keyPending = true;
}

void Writer::open(char bracket, bool object) {
  // Must run before the push, so that the comma is decided by the parent's count, not by the new
  // container's.
  beforeValue();
  out_.push_back(bracket);
  stack_.push_back(Frame{object});
}

void Writer::close(char bracket, bool object) {
  assert(!stack_.empty() && stack_.back().object == object && !stack_.back().keyPending);
  (void)object;
  std::size_t count = stack_.back().count;
  stack_.pop_back();
  // An empty container stays on one line, as "[]". Otherwise the bracket is indented at the
  // parent's depth, which is why the pop comes first.
  if (count > 0 && style_ == Style::kIndented) newline(stack_.size());
  out_.push_back(bracket);
  if (sink_ && out_.size() >= piece_) {
    sink_(out_);
    out_.clear();
  }
}

// Makes a writer that continues this array in its own buffer, with the same style and nesting; the
// sink is not copied. After "[1" the branch starts with count 1, so its 2 is written as ",2" and
// Join gives "[1,2".
Writer Writer::Branch(bool afterElement) const {
  assert(!stack_.empty() && !stack_.back().object && "a branch outside an array");
  Writer b(style_);
  b.stack_ = stack_;
  b.stack_.back().count = afterElement || stack_.back().count > 0 ? 1 : 0;
  return b;
}

void Writer::Join(Writer& branch) {
  assert(!stack_.empty() && !stack_.back().object && branch.stack_.size() == stack_.size());
  // Only whether an element was written matters to the separators.
  stack_.back().count += branch.stack_.back().count;
  out_ += branch.out_;
  branch.out_.clear();
  branch.stack_.back().count = 0;
  if (sink_ && out_.size() >= piece_) {
    // A branch may hold many pieces' worth: hand them on one piece at a time.
    std::string_view rest(out_);
    while (rest.size() >= piece_) {
      sink_(rest.substr(0, piece_));
      rest.remove_prefix(piece_);
    }
    // `rest` views out_, so out_ may be cut only after the loop. With a piece_ of 4 and 10 bytes
    // held, two pieces go out and 2 bytes stay.
    out_.erase(0, out_.size() - rest.size());
  }
}

void Writer::BeginObject() {
  open('{', true);
}
void Writer::EndObject() {
  close('}', true);
}
void Writer::BeginArray() {
  open('[', false);
}
void Writer::EndArray() {
  close(']', false);
}

void Writer::String(std::string_view s) {
  beforeValue();
  AppendQuoted(out_, s);
}

void Writer::Int(int64_t i) {
  beforeValue();
  // The longest int64, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::Double(double d) {
  beforeValue();
  // JSON has no form for NaN or infinity, so null takes their place.
  if (!std::isfinite(d)) {
    out_ += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest round-trip form
  // A whole double such as 2.0 comes out as "2", which the parser reads back as an integer.
  out_.append(buf, r.ptr);
}

void Writer::Bool(bool b) {
  beforeValue();
  out_ += b ? "true" : "false";
}

void Writer::Null() {
  beforeValue();
  out_ += "null";
}

void Writer::WriteValue(const Value& v) {
  switch (v.type()) {
    case Value::Type::kNull:
      Null();
      break;
    case Value::Type::kBool:
      Bool(v.AsBool());
      break;
    case Value::Type::kNumber:
      // Integers bypass Double, since those beyond 2^53 could lose digits there.
      if (v.IsInt()) {
        Int(v.AsInt());
      } else {
        Double(v.AsDouble());
      }
      break;
    case Value::Type::kString:
      String(v.AsString());
      break;
    case Value::Type::kArray:
      BeginArray();
      for (const Value& e : v.AsArray())
        WriteValue(e);
      EndArray();
      break;
    case Value::Type::kObject:
      BeginObject();
      for (const auto& [key, value] : v.AsObject()) {
        Key(key);
        WriteValue(value);
      }
      EndObject();
      break;
  }
}

std::string Serialize(const Value& v, Style style) {
  Writer w(style);
  w.WriteValue(v);
  return w.Take();
}

}  // namespace olvanta::json
