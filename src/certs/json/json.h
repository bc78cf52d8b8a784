// JSON values (RFC 8259): a tree type with an exact number representation, a
// strict parser, and a writer with a compact and an indented layout.
//
// The writer's string escaping is HTML-safe: besides the escapes JSON needs it
// writes "<", ">", "&", U+2028 and U+2029 as \u escapes, and it replaces each
// byte that is not part of valid UTF-8 with U+FFFD, so its output is always
// valid UTF-8 and can be embedded in HTML.
#pragma once

#include <cassert>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "certs/base/result.h"

namespace olvanta::json {

class Value {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  using Elements = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Members = std::vector<Member>;  // in insertion order

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  // Any integer type; unsigned values must fit int64 (asserted).
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T i) : v_(toInt64(i)) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  // Not a number: without this overload a pointer would silently become a bool.
  Value(const void*) = delete;

  // An empty array or object.
  static Value Array();
  static Value Object();

  // Parses one JSON text (RFC 8259): exactly one value, surrounded only by
  // white space (space, tab, LF, CR). Strict: no comments, no trailing
  // commas, no leading zeros, no NaN/Infinity, no control characters or
  // invalid UTF-8 inside strings, no lone surrogates in \u escapes, no
  // duplicate member names within one object. Nesting deeper than
  // kMaxDepth arrays/objects is refused. Integers without fraction or
  // exponent that fit int64 are kept as integers (IsInt); every other
  // number ("1.5", "1e3", "-0", integers beyond int64) becomes a double.
  // Errors: "The JSON text is not valid: <reason> at byte <offset>".
  //
  // Every string of the tree (values and member names) is built in a heap
  // buffer of its final size, never in the string object's own short-string
  // storage: moving the tree, or growing the arrays and objects that hold
  // it, moves no characters, so Wipe reaches the only copy of each. On
  // failure the strings read so far are wiped before they are freed.
  static Result<Value> Parse(std::string_view text);
  static constexpr int kMaxDepth = 512;

  Type type() const;
  bool IsNull() const { return v_.index() == 0; }
  bool IsBool() const { return v_.index() == 1; }
  bool IsNumber() const { return v_.index() == 2 || v_.index() == 3; }
  bool IsInt() const { return v_.index() == 2; }
  bool IsDouble() const { return v_.index() == 3; }
  bool IsString() const { return v_.index() == 4; }
  bool IsArray() const { return v_.index() == 5; }
  bool IsObject() const { return v_.index() == 6; }

  // Accessors. Calling one on a value of another type is a programmer error
  // (asserted); AsInt and AsDouble accept either kind of number: AsInt
  // truncates a double towards zero (0 when it lies outside int64), AsDouble
  // converts an integer.
  bool AsBool() const;
  int64_t AsInt() const;
  double AsDouble() const;
  const std::string& AsString() const;
  const Elements& AsArray() const;
  const Members& AsObject() const;
  Elements& AsArray();
  Members& AsObject();

  // Overwrites every string of the tree, values and member names, with zeros
  // and empties it, in place; the tree keeps its shape. For a tree that
  // carries passwords, before it is freed.
  void Wipe();

  // The value of the first member named `key` of an object, or nullptr when
  // there is none or this value is not an object. Linear in the member count.
  const Value* Find(std::string_view key) const;

  // Builders. Push appends to an array; Set appends a member to an object
  // (it does not replace an existing member of the same name). Both return
  // *this so calls can be chained.
  Value& Push(Value v);
  Value& Set(std::string key, Value v);

  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  template <class T>
  static int64_t toInt64(T i) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      assert(i <= static_cast<T>(INT64_MAX));
    }
    return static_cast<int64_t>(i);
  }

  std::variant<std::nullptr_t, bool, int64_t, double, std::string, Elements, Members> v_;
};

enum class Style {
  kCompact,   // no white space at all
  kIndented,  // two spaces per level, one member or element per line
};

// Writes `v` as JSON text (no trailing line feed). Non-finite doubles, which
// JSON cannot express, are written as null. Identical to feeding the same
// tree through a Writer.
std::string Serialize(const Value& v, Style style);

// Appends `s` as a quoted JSON string with the escaping described at the top
// of this file.
void AppendQuoted(std::string& out, std::string_view s);

// Streaming writer: produces exactly the bytes Serialize would produce for
// the equivalent tree, without building the tree. Calls must form one
// well-nested value (Key before every member value inside an object, none
// inside an array); misuse is asserted.
//
// Indented layout: a non-empty object or array opens with its bracket at the
// end of the current line, puts each member or element on its own line one
// level (two spaces) deeper, separated by "," at the line end, and closes on
// a line of its own at the opening line's indentation; an empty one is
// written "{}" or "[]". A member is the quoted key, ":", one space, the value.
class Writer {
 public:
  explicit Writer(Style style) : style_(style) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view s);
  void Int(int64_t i);
  void Double(double d);
  void Bool(bool b);
  void Null();
  // Writes a whole tree at the current position.
  void WriteValue(const Value& v);

  // Hands the text to `sink` in pieces instead of keeping it: whenever an
  // object or array closes with at least `piece` bytes written, those bytes
  // go to `sink` and leave the writer (after a Join, in pieces of exactly
  // `piece` bytes). str() and Take() then hold only what
  // was not handed on yet.
  void SetSink(std::function<void(std::string_view)> sink, std::size_t piece = 64 * 1024) {
    sink_ = std::move(sink);
    piece_ = piece;
  }

  // A writer for further elements of the array this writer is in (at a
  // value position inside an array): what it writes is what this writer
  // would write there, separators and indentation included, kept in the
  // branch's own text (no sink). `afterElement` says whether an element of
  // an earlier branch, not yet joined, comes before the branch's first one
  // (the elements this writer wrote already count by themselves). Branches let the elements of one
  // long array be written on several threads, each into its own branch, and joined in order.
  Writer Branch(bool afterElement) const;
  // Appends the text of `branch`, made by Branch at this writer's current
  // position, and counts its elements as written here; `branch` is left
  // empty. With a sink, hands the text on as a closing bracket would.
  void Join(Writer& branch);

  // The text written so far.
  const std::string& str() const { return out_; }
  // Moves the text out; the writer is empty afterwards.
  std::string Take() { return std::move(out_); }

 private:
  struct Frame {
    bool object;
    std::size_t count = 0;
    bool keyPending = false;
  };
  void beforeValue();
  void open(char bracket, bool object);
  void close(char bracket, bool object);
  void newline(std::size_t depth);

  Style style_;
  std::string out_;
  std::vector<Frame> stack_;
  std::function<void(std::string_view)> sink_;
  std::size_t piece_ = 0;
};

}  // namespace olvanta::json
