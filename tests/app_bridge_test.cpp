// The bridge the page calls through: the envelope's arguments reach Dispatch
// as a parsed value, and the answers are those of the JSON text the page
// sends (DispatchText, the form the tests and the fuzzer use), byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/bridge.h"
#include "certs/json/json.h"

namespace olvanta::app {
namespace {

struct BridgeCase {
  const char* name;
  const char* method;
  const char* args;     // JSON text; "" for none
  const char* error;    // the whole message, or nullptr for a View answer
  const char* answers;  // a part of the View answer
};

const BridgeCase kCases[] = {
    {"State", "State", "[]", nullptr, "{\"files\":[]"},
    {"StateWithoutArguments", "State", "", nullptr, "{\"files\":[]"},
    {"Clear", "Clear", "[]", nullptr, "\"rejected\":[]"},
    {"Days", "SetExpiringSoonDays", "[7]", nullptr, "\"expiringSoonDays\":7,\"rejected\""},
    {"DaysNotWhole", "SetExpiringSoonDays", "[7.5]", "Invalid arguments for SetExpiringSoonDays",
     nullptr},
    {"DaysAsText", "SetExpiringSoonDays", "[\"30\"]", "Invalid arguments for SetExpiringSoonDays",
     nullptr},
    {"UnlockOneArgument", "Unlock", "[\"id\"]", "Invalid arguments for Unlock", nullptr},
    {"UnlockUnknownFile", "Unlock", "[\"abc\",\"a password \\u00e9\"]",
     "This file is no longer loaded", nullptr},
    {"ConvertUnknownTarget", "Convert", "[\"abc\",\"nope\",\"\"]", "Unknown conversion \"nope\"",
     nullptr},
    {"AddFilesNotPaths", "AddFiles", "[[1]]", "Invalid arguments for AddFiles", nullptr},
    {"AddFilesMissing", "AddFiles", "[[\"/nonexistent/a.pem\"]]", nullptr, "\"rejected\":["},
    {"ArgumentsNotAnArray", "State", "{}", "Invalid arguments for State", nullptr},
    {"ArgumentsNotJson", "RemoveFile", "[\"x\"", "Invalid arguments for RemoveFile", nullptr},
    {"UnknownMethod", "Nope", "[]", "Unknown method Nope", nullptr},
    {"NoMethod", "", "", "Unknown method ", nullptr},
};

class BridgeTable : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(BridgeTable, ValueAndTextAnswerAlike) {
  const BridgeCase& c = GetParam();
  App byText([] { return Instant::FromCivil({2026, 6, 1}); });
  App byValue([] { return Instant::FromCivil({2026, 6, 1}); });
  Result<std::string> text = DispatchText(byText, c.method, c.args);

  json::Value args = json::Value::Array();
  if (*c.args) {
    auto parsed = json::Value::Parse(c.args);
    if (parsed.ok()) args = std::move(parsed).value();
  }
  Result<std::string> value = *c.args && !json::Value::Parse(c.args).ok()
                                  ? DispatchText(byValue, c.method, c.args)
                                  : Dispatch(byValue, c.method, std::move(args));

  if (c.error) {
    ASSERT_FALSE(text.ok());
    ASSERT_FALSE(value.ok());
    EXPECT_EQ(text.error().Message(), c.error);
    EXPECT_EQ(value.error().Message(), c.error);
  } else {
    ASSERT_TRUE(text.ok()) << text.error().Message();
    ASSERT_TRUE(value.ok()) << value.error().Message();
    EXPECT_EQ(*text, *value);
    EXPECT_NE(text->find(c.answers), std::string::npos) << *text;
    EXPECT_TRUE(json::Value::Parse(*text).ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Bridge, BridgeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace olvanta::app
