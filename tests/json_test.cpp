/*
 * Exercises the JSON code from both ends: the parser with its limits and its handling of secret
 * strings, and the serializer with its escapes and layouts. Tables of named cases fix what is
 * accepted and how strings are written. Larger tests then hold the parts against each other:
 * Serialize, the streaming Writer and its joined branches must give identical bytes, and parsing
 * those bytes must give back the tree. The hand-built Sample tree serves as the common reference
 * for the layout and writer tests, so a change to it has to be made in all of them.
 */
#include "certs/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace olvanta::json {
namespace {

struct ParseCase {
  // Becomes part of the test name, so it must be unique in the table and free of spaces and
  // hyphens.
  const char* name;
  // A std::string and not a char pointer, so that a case can contain a NUL byte or be built by
  // repetition.
  std::string text;
  bool valid;
};

// GoogleTest finds this through the parameter's namespace and uses it in its messages. Without it
// the whole struct would be dumped, and one case holds 100000 characters of text.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// The error message is read only when parsing failed, since a result that holds a value has no
// error to ask for.
TEST_P(ParseTable, AcceptsExactlyTheGrammar) {
  const ParseCase& c = GetParam();
  auto v = Value::Parse(c.text);
  EXPECT_EQ(v.ok(), c.valid) << (v.ok() ? std::string("accepted") : v.error().Message());
}

// Nesting is accepted up to 512 levels and refused at 513; the case with 100000 open brackets
// shows that the parser gives up at the limit instead of exhausting the stack. Numbers are uneven
// by design of the table: 1e-400 underflows and is accepted, 1e400 overflows and is refused. The
// NUL case passes its length of 4 explicitly, as the literal would otherwise end after "[1]".
const ParseCase kParseCases[] = {
    // Valid texts.
    {"Null", "null", true},
    {"ScalarTopLevel", " \t\r\n42 \n", true},
    {"EmptyContainers", "[{},[],\"\"]", true},
    {"Nested", R"({"a":[1,{"b":null}],"c":true})", true},
    {"NumberForms", "[0,-0,1.5,-1e3,1E+2,2e-2,0.0]", true},
    {"Escapes", R"("\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00")", true},
    {"RawUtf8", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", true},
    {"HugeIntegerBecomesDouble", "123456789012345678901234567890", true},
    {"Underflow", "1e-400", true},
    {"DepthAtLimit", std::string(512, '[') + std::string(512, ']'), true},
    // Invalid texts.
    {"Empty", "", false},
    {"OnlySpace", "  ", false},
    {"TrailingCommaArray", "[1,]", false},
    {"TrailingCommaObject", R"({"a":1,})", false},
    {"Comment", "[1]//x", false},
    {"BlockComment", "/*x*/[1]", false},
    {"TwoValues", "1 2", false},
    {"LeadingZero", "01", false},
    {"LeadingPlus", "+1", false},
    {"BareFraction", ".5", false},
    {"DotWithoutDigits", "1.", false},
    {"ExponentWithoutDigits", "1e", false},
    {"NaN", "NaN", false},
    {"Infinity", "-Infinity", false},
    {"Overflow", "1e400", false},
    {"SingleQuotes", "'a'", false},
    {"UnquotedKey", "{a:1}", false},
    {"MissingColon", R"({"a" 1})", false},
    {"Unterminated", "\"abc", false},
    {"RawControlChar", "\"a\tb\"", false},
    {"BadEscape", R"("\x41")", false},
    {"ShortUnicodeEscape", R"("\u12")", false},
    {"LoneHighSurrogate", R"("\ud83d")", false},
    {"LoneLowSurrogate", R"("\ude00")", false},
    {"HighThenNonLow", R"("\ud83d\u0041")", false},
    {"InvalidUtf8", "\"\xFF\"", false},
    {"OverlongUtf8", "\"\xC0\x80\"", false},
    {"Utf8Surrogate", "\"\xED\xA0\x80\"", false},
    {"TruncatedUtf8", "\"\xE2\x82\"", false},
    {"DuplicateKey", R"({"a":1,"a":2})", false},
    {"DuplicateKeyManyMembers", R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"a":0})",
     false},
    {"TrueTypo", "tru", false},
    {"BomPrefix", "\xEF\xBB\xBF{}", false},
    {"DepthBeyondLimit", std::string(513, '[') + std::string(513, ']'), false},
    {"DeepUnclosed", std::string(100000, '['), false},
    {"NulByte", std::string("[1]\0", 4), false},
};

// ValuesIn reads the table during static initialization, which runs from top to bottom within one
// source file, so the table has to stand above this.
INSTANTIATE_TEST_SUITE_P(Json, ParseTable, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonParse, KeepsNumbersExactAndOrder) {
  auto v =
      Value::Parse(R"({"z":9007199254740993,"a":1.5,"m":-0,"e":1e3,"min":-9223372036854775808})");
  ASSERT_TRUE(v.ok()) << v.error().Message();
  const auto& members = v->AsObject();
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[0].first, "z");  // insertion order, not sorted
  EXPECT_EQ(members[4].first, "min");
  // The value is 2^53 + 1. A parser that goes through double would deliver ...992, so integers
  // need a path of their own.
  ASSERT_TRUE(v->Find("z")->IsInt());
  EXPECT_EQ(v->Find("z")->AsInt(), 9007199254740993);  // not representable as a double
  EXPECT_TRUE(v->Find("a")->IsDouble());
  EXPECT_EQ(v->Find("a")->AsDouble(), 1.5);
  // An integer cannot hold a negative zero, so "-0" is kept as a double, and only the sign bit
  // tells it from 0, since -0.0 == 0.0.
  EXPECT_TRUE(v->Find("m")->IsDouble());
  EXPECT_TRUE(std::signbit(v->Find("m")->AsDouble()));
  EXPECT_TRUE(v->Find("e")->IsDouble());
  // The exponent makes the number a double, yet AsInt still converts it because its value is
  // whole.
  EXPECT_EQ(v->Find("e")->AsInt(), 1000);
  // The digits alone, 9223372036854775808, exceed INT64_MAX by one. Reading them as a positive
  // number first and negating afterwards would fail here.
  EXPECT_EQ(v->Find("min")->AsInt(), INT64_MIN);
  EXPECT_EQ(v->Find("absent"), nullptr);
}

TEST(JsonParse, DecodesEscapesToUtf8) {
  auto v = Value::Parse(R"(["\u00e9\u20ac\ud83d\ude00\u0000", "a\/b"])");
  ASSERT_TRUE(v.ok());
  // The length is 2 + 3 + 4 bytes for the three characters and 1 for the NUL. It has to be given,
  // because the constructor without a length would stop at that NUL.
  EXPECT_EQ(v->AsArray()[0].AsString(), std::string("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0", 10));
  EXPECT_EQ(v->AsArray()[1].AsString(), "a/b");
}

TEST(JsonParse, ErrorNamesTheOffset) {
  auto v = Value::Parse("[1,,2]");
  // Offsets count bytes from 0: the bracket is 0, the digit 1, the first comma 2, and the second
  // comma, where a value was due, 3.
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().Message(), "The JSON text is not valid: unexpected character at byte 3");
}

// The Wycheproof vector files (up to a few MB) are the largest JSON this code
// reads; every file must parse and hold as many tests as it announces.
// Every string of a parsed tree, values and member names, short or long and
// with escapes, in the order Parse builds them.
void CollectStrings(const Value& v, std::vector<const std::string*>& out) {
  if (v.IsString()) {
    // Keeps pointers into the tree and no copies, because the caller compares buffer addresses.
    // They go stale as soon as the tree is moved or grown.
    out.push_back(&v.AsString());
  } else if (v.IsArray()) {
    for (const Value& e : v.AsArray())
      CollectStrings(e, out);
  } else if (v.IsObject()) {
    for (const Value::Member& m : v.AsObject()) {
      out.push_back(&m.first);
      CollectStrings(m.second, out);
    }
  }
}

// Passwords reach the bridge as parsed strings. Moving the tree, and growing
// the arrays that hold its strings, must move no characters (a string in its
// own short-string storage would leave a copy in the old place), and Wipe must
// zero the one buffer each string has.
TEST(JsonParse, StringsKeepOneBufferThatWipeClears) {
  // Holds seven strings: "pw", the empty one, the two member names, their two string values, where
  // "x" sits in a nested array, and the last element.
  const std::string text =
      R"(["pw", "", {"k": "a\u00e9\n", "a much longer password than fits inline": [1, "x"]}, )"
      R"("\ud83d\ude00 tail"])";
  auto parsed = Value::Parse(text);
  ASSERT_TRUE(parsed.ok());
  std::vector<const std::string*> strings;
  CollectStrings(*parsed, strings);
  ASSERT_EQ(strings.size(), 7u);
  // Address and content of each string. The content has to be copied now, because after Wipe it is
  // needed to know how many bytes to look at.
  std::vector<std::pair<const char*, std::string>> buffers;
  for (const std::string* s : strings) {
    // Outside the string object itself: not in its short-string storage.
    const char* self = reinterpret_cast<const char*>(s);
    EXPECT_FALSE(s->data() >= self && s->data() < self + sizeof(std::string)) << *s;
    buffers.emplace_back(s->data(), *s);
  }

  // From here on the string objects live elsewhere, so the pointers in strings are no longer
  // usable; the addresses in buffers must still be.
  Value moved = std::move(parsed).value();
  Value outer = Value::Array();
  outer.Push(std::move(moved));
  // Inserting at the front shifts all elements each time and now and then reallocates the array,
  // so the tree is moved at least 100 times.
  for (int i = 0; i < 100; ++i)
    outer.AsArray().insert(outer.AsArray().begin(), Value(i));  // moves the tree each time
  strings.clear();
  CollectStrings(outer, strings);
  ASSERT_EQ(strings.size(), buffers.size());
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // Equal addresses prove that only the ownership moved and that no second copy of the
    // characters was made.
    EXPECT_EQ(strings[i]->data(), buffers[i].first) << buffers[i].second;
    EXPECT_EQ(*strings[i], buffers[i].second);
  }

  // The loop below reads through the saved addresses, which requires that Wipe zeroes the buffers
  // but keeps them allocated.
  outer.Wipe();
  for (const auto& [data, was] : buffers)
    for (std::size_t i = 0; i < was.size(); ++i)
      EXPECT_EQ(data[i], '\0') << was;
  for (const std::string* s : strings)
    EXPECT_TRUE(s->empty());
  // The shape stays: 100 numbers, then the array of the text.
  ASSERT_EQ(outer.AsArray().size(), 101u);
  EXPECT_EQ(outer.AsArray()[100].AsArray().size(), 4u);
  // Each number went in at the front, so the last one, 99, is first and the tree has been pushed
  // to index 100.
  EXPECT_EQ(outer.AsArray()[0].AsInt(), 99);
}

TEST(JsonParse, ReadsEveryWycheproofFile) {
  const std::filesystem::path dir = testing::External("wycheproof/testvectors_v1");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    auto v = Value::Parse(testing::ReadFileText(entry.path().string()));
    ASSERT_TRUE(v.ok()) << v.error().Message();
    const Value* groups = v->Find("testGroups");
    ASSERT_NE(groups, nullptr);
    std::size_t tests = 0;
    for (const Value& g : groups->AsArray())
      tests += g.Find("tests")->AsArray().size();
    // The announced total covers all groups, so a group lost in parsing shows up as a smaller sum.
    EXPECT_EQ(static_cast<int64_t>(tests), v->Find("numberOfTests")->AsInt());
  }
  // An empty directory would otherwise let the test pass without reading anything.
  EXPECT_GT(files, 0);
}

struct EscapeCase {
  const char* name;
  std::string in;
  std::string out;  // without the surrounding quotes
};

class EscapeTable : public ::testing::TestWithParam<EscapeCase> {};

// AppendQuoted adds to the end of the given string and writes the surrounding quotes itself, so
// the table leaves them out.
TEST_P(EscapeTable, WritesTheFixedForm) {
  std::string s;
  AppendQuoted(s, GetParam().in);
  EXPECT_EQ(s, "\"" + GetParam().out + "\"");
}

// Bytes that are not valid UTF-8 are replaced one by one with U+FFFD: the cut-off pair E2 82 gives
// two replacements and an encoded surrogate three. E2 80 starts U+2028 but is incomplete, so it is
// replaced and not escaped, while the complete U+202A passes through unchanged.
const EscapeCase kEscapeCases[] = {
    {"Quote", "a\"b", "a\\\"b"},
    {"Backslash", "a\\b", "a\\\\b"},
    {"NamedControls", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
    {"OtherControls", std::string("\0\x01\x0b\x1f", 4), "\\u0000\\u0001\\u000b\\u001f"},
    {"HtmlSpecials", "R&D <Lab>", "R\\u0026D \\u003cLab\\u003e"},
    {"LineSeparators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9",
     "a\\u2028b\\u2029"},
    {"NeighbourOfLineSeparator", "\xE2\x80\xAA", "\xE2\x80\xAA"},
    {"UnchangedAscii", "/+'=\x7f", "/+'=\x7f"},
    {"UnchangedNonAscii", "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD",
     "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"},
    {"InvalidByte", "a\xFFz", "a\xEF\xBF\xBDz"},
    {"EachInvalidByteReplaced", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"TruncatedSequence", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"TruncatedLineSeparator", "\xE2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"EncodedSurrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"AboveMaxCodePoint", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"StrayContinuation",
     "\x80"
     "a",
     "\xEF\xBF\xBD"
     "a"},
};

INSTANTIATE_TEST_SUITE_P(Json, EscapeTable, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Python's json module with ensure_ascii=False agrees on everything except
// the HTML-safe escapes, which these strings avoid; parsing our output must
// give back the (valid UTF-8) input.
TEST(JsonEscape, RoundTripsThroughParse) {
  const std::string inputs[] = {"plain", std::string("\0\x7f\"\\", 4), "<&>\xE2\x80\xA8",
                                "\xF0\x9F\x98\x80\b\f"};
  for (const std::string& in : inputs) {
    std::string quoted;
    AppendQuoted(quoted, in);
    auto v = Value::Parse(quoted);
    ASSERT_TRUE(v.ok()) << quoted;
    // Holds only for valid UTF-8: a replaced byte could not be recovered, so no input here
    // contains one.
    EXPECT_EQ(v->AsString(), in);
  }
}

// Covers what the layouts must tell apart: empty and filled containers, at the top level and
// nested, and each kind of scalar but a fraction. Set and Push return the container, which allows
// the chaining, and members are written in the order in which they were set.
Value Sample() {
  Value inner = Value::Object();
  inner.Set("n", Value(-5)).Set("e", Value::Array()).Set("o", Value::Object());
  Value list = Value::Array();
  list.Push(Value(1)).Push(Value("x")).Push(Value::Array()).Push(std::move(inner));
  Value list2 = Value::Array();
  list2.Push(Value::Array().Push(Value(true)));
  Value top = Value::Object();
  top.Set("tool", Value("Olvanta 1.0.1"))
      .Set("count", Value(int64_t{30}))
      .Set("flag", Value(false))
      .Set("none", Value(nullptr))
      .Set("list", std::move(list))
      .Set("nested", std::move(list2))
      .Set("empty", Value::Object());
  return top;
}

TEST(JsonSerialize, IndentedLayout) {
  const std::string want =
      "{\n"
      "  \"tool\": \"Olvanta 1.0.1\",\n"
      "  \"count\": 30,\n"
      "  \"flag\": false,\n"
      "  \"none\": null,\n"
      "  \"list\": [\n"
      "    1,\n"
      "    \"x\",\n"
      "    [],\n"
      "    {\n"
      "      \"n\": -5,\n"
      "      \"e\": [],\n"
      "      \"o\": {}\n"
      "    }\n"
      "  ],\n"
      "  \"nested\": [\n"
      "    [\n"
      "      true\n"
      "    ]\n"
      "  ],\n"
      "  \"empty\": {}\n"
      "}";
  // Empty containers stay on one line as [] and {}, and there is no newline after the last brace.
  EXPECT_EQ(Serialize(Sample(), Style::kIndented), want);
}

TEST(JsonSerialize, CompactLayout) {
  EXPECT_EQ(Serialize(Sample(), Style::kCompact),
            R"({"tool":"Olvanta 1.0.1","count":30,"flag":false,"none":null,)"
            R"("list":[1,"x",[],{"n":-5,"e":[],"o":{}}],"nested":[[true]],"empty":{}})");
  EXPECT_EQ(Serialize(Value::Array(), Style::kIndented), "[]");
  EXPECT_EQ(Serialize(Value("a<b"), Style::kIndented), "\"a\\u003cb\"");
}

TEST(JsonSerialize, Numbers) {
  Value v = Value::Array();
  v.Push(Value(INT64_MIN))
      .Push(Value(INT64_MAX))
      .Push(Value(1.5))
      .Push(Value(0.1))
      .Push(Value(1e300));
  // JSON has no notation for NaN, so it is written as null and does not survive a round trip.
  // Negative zero does, since "-0" parses back to a double.
  v.Push(Value(std::nan(""))).Push(Value(-0.0));
  EXPECT_EQ(Serialize(v, Style::kCompact),
            "[-9223372036854775808,9223372036854775807,1.5,0.1,1e+300,null,-0]");
}

// The streaming writer, fed by hand, gives the bytes of the tree writer; and
// parsing either output gives back the tree.
TEST(JsonWriter, MatchesSerialize) {
  for (Style style : {Style::kCompact, Style::kIndented}) {
    Writer w(style);
    // The caller gives only structure and values, with a Key before each member's value; commas,
    // line breaks and indentation come from the writer. The sequence has to mirror Sample() call
    // by call.
    w.BeginObject();
    w.Key("tool");
    w.String("Olvanta 1.0.1");
    w.Key("count");
    w.Int(30);
    w.Key("flag");
    w.Bool(false);
    w.Key("none");
    w.Null();
    w.Key("list");
    w.BeginArray();
    w.Int(1);
    w.String("x");
    w.BeginArray();
    w.EndArray();
    w.BeginObject();
    w.Key("n");
    w.Int(-5);
    w.Key("e");
    w.BeginArray();
    w.EndArray();
    w.Key("o");
    w.BeginObject();
    w.EndObject();
    w.EndObject();
    w.EndArray();
    w.Key("nested");
    w.BeginArray();
    w.BeginArray();
    w.Bool(true);
    w.EndArray();
    w.EndArray();
    w.Key("empty");
    w.BeginObject();
    w.EndObject();
    w.EndObject();
    const std::string text = w.Take();
    EXPECT_EQ(text, Serialize(Sample(), style));
    auto back = Value::Parse(text);
    ASSERT_TRUE(back.ok()) << back.error().Message();
    // Compares whole trees, so it also covers what equal text cannot show, namely that the parser
    // rebuilds the same values.
    EXPECT_EQ(*back, Sample());
  }
}

// Elements written into branches and joined in order give the text of one
// writer, whatever the cut, with or without a sink.
struct BranchCase {
  const char* name;
  Style style;
  // The first cut must equal before: a gap would leave elements out of the text, and an overlap
  // would write them twice.
  std::vector<std::size_t> cuts;  // the first element of each branch, ascending
  std::size_t before;             // elements the writer writes itself before the branches
  std::size_t piece;              // sink piece size; 0 for none
};

class BranchTable : public ::testing::TestWithParam<BranchCase> {};

TEST_P(BranchTable, JoinedInOrderIsOneWriter) {
  const BranchCase& c = GetParam();
  // Must be larger than the last cut of each case. The highest is 39, which leaves a final branch
  // with one element.
  constexpr std::size_t kElements = 40;
  // The shape depends on the index alone, so both writers produce the same element wherever the
  // cuts fall. The inner lists have 0 to 3 strings (i = 3 has three, i = 6 has two), and their "<"
  // brings escapes into the branches.
  auto element = [](Writer& w, std::size_t i) {
    if (i % 3 == 0) {
      w.BeginObject();
      w.Key("i");
      w.Int(static_cast<int64_t>(i));
      w.Key("list");
      w.BeginArray();
      for (std::size_t k = 0; k < i % 4; ++k)
        w.String("<" + std::to_string(k) + ">");
      w.EndArray();
      w.EndObject();
    } else if (i % 3 == 1) {
      w.String("e" + std::to_string(i));
    } else {
      w.BeginArray();
      w.EndArray();
    }
  };
  // Members stand before and after the list, so a wrong comma or indentation state after the last
  // Join would show in "b".
  auto document = [&](Writer& w, auto&& elements) {
    w.BeginObject();
    w.Key("a");
    w.Int(1);
    w.Key("list");
    w.BeginArray();
    elements(w);
    w.EndArray();
    w.Key("b");
    w.BeginArray();
    w.EndArray();
    w.EndObject();
  };
  Writer plain(c.style);
  document(plain, [&](Writer& w) {
    for (std::size_t i = 0; i < kElements; ++i)
      element(w, i);
  });
  const std::string want = plain.Take();

  Writer w(c.style);
  std::string handed;
  if (c.piece) w.SetSink([&](std::string_view p) { handed.append(p); }, c.piece);
  document(w, [&](Writer& w) {
    for (std::size_t i = 0; i < c.before; ++i)
      element(w, i);
    std::vector<Writer> branches;
    // The argument is false for the first branch only, even if the writer has already written
    // elements of its own; true stands for an earlier branch in front. All branches are made
    // before one is filled, so none can depend on another's content.
    for (std::size_t b = 0; b < c.cuts.size(); ++b)
      branches.push_back(w.Branch(b > 0));
    for (std::size_t b = 0; b < c.cuts.size(); ++b) {
      // A branch ends where the next begins, and the last runs to the end. With cuts {0, 13, 26}
      // they hold 13, 13 and 14 elements.
      const std::size_t end = b + 1 < c.cuts.size() ? c.cuts[b + 1] : kElements;
      for (std::size_t i = c.cuts[b]; i < end; ++i)
        element(branches[b], i);
    }
    // Join order is the order in the text, so it has to follow the cuts.
    for (Writer& b : branches)
      w.Join(b);
  });
  // With a sink, Take returns only what has not been handed over yet, so the two parts make up the
  // document. Without one, handed is empty.
  EXPECT_EQ(handed + w.Take(), want);
  if (c.piece) {
    // Makes sure that the sink was really used; otherwise the comparison above would pass with all
    // the text coming from Take.
    EXPECT_GT(handed.size(), 0u);
  }
}

const BranchCase kBranchCases[] = {
    {"OneBranchCompact", Style::kCompact, {0}, 0, 0},
    {"OneBranchIndented", Style::kIndented, {0}, 0, 0},
    {"ManyBranchesIndented", Style::kIndented, {0, 1, 7, 8, 20, 39}, 0, 0},
    {"AfterOwnElements", Style::kIndented, {5, 6, 30}, 5, 0},
    {"AfterOwnElementsCompact", Style::kCompact, {2, 3}, 2, 0},
    {"IntoASinkInSmallPieces", Style::kIndented, {0, 13, 26}, 0, 16},
    {"IntoASinkWithOwnElements", Style::kCompact, {4, 10}, 4, 8},
};
INSTANTIATE_TEST_SUITE_P(Json, BranchTable, ::testing::ValuesIn(kBranchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Python's json.dumps(indent=2, ensure_ascii=False) has the same layout and,
// away from the HTML-safe escapes, the same string forms: parse its output
// (tests/testdata/json/make_python_indent.py) and write it back unchanged.
TEST(JsonWriter, IndentedMatchesPython) {
  const std::string path = testing::TestData("json/python_indent.json");
  const std::string want = testing::ReadFileText(path);
  auto v = Value::Parse(want);
  ASSERT_TRUE(v.ok()) << v.error().Message();
  // The file ends with a newline, which Serialize does not write.
  std::string got = Serialize(*v, Style::kIndented) + "\n";
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace olvanta::json
