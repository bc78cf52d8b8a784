// The window's reading of a page message (ReadPageCall): the method and the
// arguments as the message holds them, the text wiped in every case.
#include <gtest/gtest.h>

#include <string>

#include "app/page_call.h"
#include "certs/json/json.h"

namespace olvanta::testing {
namespace {

struct PageCallCase {
  const char* name;
  const char* text;
  const char* method;  // the method read
  const char* args;    // the compact JSON of the arguments read
};

class ReadPageCallTest : public ::testing::TestWithParam<PageCallCase> {};

TEST_P(ReadPageCallTest, ReadsTheCallAndWipesTheText) {
  const PageCallCase& c = GetParam();
  std::string text = c.text;
  const app::PageCall call = app::ReadPageCall(text);
  EXPECT_EQ(call.method, c.method);
  EXPECT_EQ(json::Serialize(call.args, json::Style::kCompact), c.args);
  EXPECT_EQ(text, std::string(text.size(), '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ReadPageCallTest,
    ::testing::Values(
        PageCallCase{"Unlock", R"({"method":"Unlock","args":["id1","pass\"word"]})", "Unlock",
                     R"(["id1","pass\"word"])"},
        PageCallCase{"ArgsFirst", R"({"args":[7],"method":"SetExpiringSoonDays"})",
                     "SetExpiringSoonDays", "[7]"},
        // Dispatch refuses arguments that are no array, with the method's
        // argument error.
        PageCallCase{"ArgsNoArray", R"({"method":"State","args":"x"})", "State", R"("x")"},
        PageCallCase{"NoArgs", R"({"method":"State"})", "State", "[]"},
        PageCallCase{"MethodNoString", R"({"method":1,"args":[]})", "", "[]"},
        PageCallCase{"NoObject", R"(["Unlock","id1","secret"])", "", "[]"},
        PageCallCase{"NoJson", R"({"method":"Unlock","args":["id1","secret"])", "", "[]"},
        PageCallCase{"Empty", "", "", "[]"}),
    [](const ::testing::TestParamInfo<PageCallCase>& info) { return info.param.name; });

}  // namespace
}  // namespace olvanta::testing
