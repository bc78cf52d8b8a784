// Saving the report through App: the file holds exactly the report of the
// state (written as it is made, in many pieces for a large workspace), a
// view in hand is saved without being analysed again, and every failure
// leaves the folder as it was, with the error the window shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"
#include "fake_host.h"
#include "test_support.h"

namespace olvanta::app {
namespace {

namespace fs = std::filesystem;
using olvanta::testing::ReadFileText;
using olvanta::testing::TestData;

// The report as the library writes it whole.
std::string Whole(const std::string& format, const certs::Analysis& a) {
  auto r = format == "html" ? certs::ReportHTML(a) : certs::ReportJSON(a);
  return r.ok() ? *r : "(" + r.error().Message() + ")";
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ReportSave : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    app.startup(&shell, {});
    // A deep chain with many leaves (a report of several MB, so many
    // pieces), a key and its certificate.
    auto v = app.AddFiles({TestData("bounds/deep.pem"), TestData("app/leaf.pem"),
                           TestData("app/leaf.key"), TestData("app/root.pem")});
    ASSERT_TRUE(v.ok());
    ASSERT_GT(Whole(GetParam(), v->analysis).size(), 1u << 20);
  }

  testing::TempDir tmp;
  fs::path dir{tmp.path()};
  testing::FakeHost shell;
  Instant now = Instant::FromCivil({2026, 6, 1});
  App app{[this] { return now; }};
};

TEST_P(ReportSave, FileHoldsTheReportOfTheState) {
  const std::string format = GetParam();
  shell.saveAnswer = (dir / "r").string();
  auto saved = app.ExportReport(format);
  ASSERT_TRUE(saved.ok()) << saved.error().Message();
  EXPECT_FALSE(saved->cancelled);
  EXPECT_EQ(saved->filename, "r");
  EXPECT_EQ(ReadFileText(shell.saveAnswer), Whole(format, app.State().analysis));
  EXPECT_EQ(shell.lastSave.defaultFilename, "certificate-report-2026-06-01." + format);
  struct stat st;
  ASSERT_EQ(::stat(shell.saveAnswer.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A view in hand is saved as it is: the clock has moved on since, and the
// file still holds that view's report (its generation time), not a new one.
TEST_P(ReportSave, ViewInHandIsNotAnalysedAgain) {
  const std::string format = GetParam();
  const View v = app.State();
  now = Instant::FromCivil({2026, 6, 2});
  shell.saveAnswer = (dir / "r").string();
  auto saved = app.ExportReport(format, v);
  ASSERT_TRUE(saved.ok()) << saved.error().Message();
  const std::string file = ReadFileText(shell.saveAnswer);
  EXPECT_EQ(file, Whole(format, v.analysis));
  EXPECT_NE(file, Whole(format, app.State().analysis));
  // The dialog is the one of the state's own save.
  EXPECT_EQ(shell.lastSave.title, "Save report");
  EXPECT_EQ(shell.lastSave.defaultFilename, "certificate-report-2026-06-02." + format);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReportSave, ::testing::Values("json", "html"),
                         [](const auto& info) { return std::string(info.param); });

// Every way a save can end without a new file, through both kinds of call.
TEST(ReportSaveFailures, LeaveTheFolderAsItWas) {
  testing::TempDir tmp;
  const fs::path dir{tmp.path()};
  const std::string source = (dir / "leaf.pem").string();
  fs::copy_file(TestData("app/leaf.pem"), source);
  const std::string taken = (dir / "taken.json").string();
  testing::WriteText(taken, "someone else's");
  const Instant farFuture = Instant::FromCivil({10000, 1, 1});
  struct Case {
    const char* name;
    std::string format;
    std::string answer;                // the dialog's answer ("" cancels)
    std::optional<std::string> error;  // or its failure
    Instant at;
    std::string message;  // "" for a cancelled save
    bool dialog;          // whether the dialog was shown
  };
  const Instant now = Instant::FromCivil({2026, 6, 1});
  const Case cases[] = {
      {"cancelled", "json", "", std::nullopt, now, "", true},
      {"dialog fails", "html", "", "The dialog cannot be shown", now, "The dialog cannot be shown",
       true},
      {"existing file", "json", taken, std::nullopt, now,
       "A file with this name already exists. Choose a new file name; existing files are never "
       "replaced",
       true},
      {"a loaded source", "html", source, std::nullopt, now,
       "Choose a different file name. Olvanta never overwrites a source file", true},
      {"missing folder", "json", (dir / "gone/r.json").string(), std::nullopt, now,
       "open " + (dir / "gone/r.json").string() + ": No such file or directory", true},
      {"unknown format", "pdf", (dir / "r.pdf").string(), std::nullopt, now,
       "Unknown report format \"pdf\"", false},
      {"time past 9999", "json", (dir / "r.json").string(), std::nullopt, farFuture,
       "The report cannot be written: a time lies outside the years 0 to 9999", false},
  };
  for (const Case& c : cases) {
    for (const bool inHand : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (inHand ? ", view in hand" : ""));
      testing::FakeHost shell;
      shell.saveAnswer = c.answer;
      shell.saveError = c.error;
      App app{[&] { return c.at; }};
      app.startup(&shell, {});
      auto added = app.AddFiles({source});
      ASSERT_TRUE(added.ok());
      auto r = inHand ? app.ExportReport(c.format, *added) : app.ExportReport(c.format);
      if (c.message.empty()) {
        ASSERT_TRUE(r.ok()) << r.error().Message();
        EXPECT_TRUE(r->cancelled);
        EXPECT_EQ(r->filename, "");
      } else {
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().Message(), c.message);
      }
      EXPECT_EQ(shell.saves, c.dialog ? 1 : 0);
      EXPECT_EQ(Entries(dir), (std::vector<std::string>{"leaf.pem", "taken.json"}));
      EXPECT_EQ(ReadFileText(taken), "someone else's");
    }
  }
}

}  // namespace
}  // namespace olvanta::app
