// olvanta-cli end to end: the real binary, its exit codes, and what goes to
// standard output versus standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "certs/json/json.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta {
namespace {

namespace fs = std::filesystem;
using testing::TestData;

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs olvanta-cli with `args`, feeding `input` on standard input (not a
// terminal); standard output goes to `stdoutTo` when given.
CliRun Cli(const std::vector<std::string>& args, const std::string& input = "",
           const char* stdoutTo = nullptr) {
  std::vector<std::string> argv{OLVANTA_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::CommandOptions options;
  options.input = input;
  if (stdoutTo) options.stdoutPath = stdoutTo;
  testing::CommandResult r = testing::RunProgram(argv, options);
  return CliRun{r.exitCode, std::move(r.out), std::move(r.err)};
}

class CliTest : public ::testing::Test {
 protected:
  std::string App(const std::string& f) { return TestData("app/" + f); }
  std::string In(const std::string& f) { return (dir / f).string(); }
  testing::TempDir tmp;
  fs::path dir{tmp.path()};
};

TEST_F(CliTest, ReportJsonToStdout) {
  CliRun r = Cli({"report", "--at", "2026-06-01T00:00:00Z", App("root.pem"), App("leaf.pem"),
                  App("leaf.key"), App("README-missing.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  auto json = json::Value::Parse(r.out);
  ASSERT_TRUE(json.ok()) << r.out;
  EXPECT_EQ(json->Find("verdict")->AsString(), "ok");
  EXPECT_EQ(json->Find("generatedAt")->AsString(), "2026-06-01T00:00:00Z");
  EXPECT_EQ(json->Find("certificates")->AsArray().size(), 2u);
  EXPECT_EQ(r.err, "Skipped: README-missing.txt: not a readable file\n");
}

TEST_F(CliTest, AtMovesCertificateIntoExpiredAndExitStatusFollowsVerdict) {
  CliRun later = Cli({"report", "--at", "2031-01-01T00:00:00Z", App("root.pem"), App("leaf.pem")});
  EXPECT_EQ(later.status, 2);
  EXPECT_NE(later.out.find("\"code\": \"expired\""), std::string::npos);
  CliRun soon = Cli({"report", "--at", "2029-12-15T00:00:00Z", App("root.pem"), App("leaf.pem")});
  EXPECT_EQ(soon.status, 1);
  CliRun wider = Cli({"report", "--at", "2029-10-01T00:00:00Z", "--expiring-soon-days", "120",
                      App("root.pem"), App("leaf.pem")});
  EXPECT_EQ(wider.status, 1);
}

TEST_F(CliTest, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {},
           {"frobnicate", "x.pem"},
           {"report"},
           {"report", "--format", "pdf", "x.pem"},
           {"report", "--expiring-soon-days", "0", "x.pem"},
           {"report", "--expiring-soon-days", "366", "x.pem"},
           {"report", "--at", "yesterday", "x.pem"},
           {"convert", "--to", "der", "x.pem"},
           {"convert", "--to", "der", "--out", "", "x.pem"},
           {"report", "--out", "", "x.pem"},
       }) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 64) << ::testing::PrintToString(args);
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_EQ(Cli({"--version"}).out, "olvanta-cli 1.0.1\n");
}

// The CLI is not bound to the window's 32 files; --max-files sets a bound.
TEST_F(CliTest, FileLimitIsAnOption) {
  std::vector<std::string> args{"report", "--at", "2026-06-01T00:00:00Z"};
  for (int i = 0; i < 40; ++i) {
    std::string copy = In("c" + std::to_string(i) + ".pem");
    fs::copy_file(App(i % 2 ? "leaf.pem" : "root.pem"), copy);
    args.push_back(copy);
  }
  CliRun all = Cli(args);
  EXPECT_EQ(all.err, "") << all.err;
  auto json = json::Value::Parse(all.out);
  ASSERT_TRUE(json.ok()) << all.out;
  EXPECT_EQ(json->Find("files")->AsArray().size(), 40u);

  args.insert(args.begin() + 1, {"--max-files", "3"});
  CliRun bounded = Cli(args);
  json = json::Value::Parse(bounded.out);
  ASSERT_TRUE(json.ok()) << bounded.out;
  EXPECT_EQ(json->Find("files")->AsArray().size(), 3u);
  EXPECT_NE(bounded.err.find("Skipped: c3.pem: at most 3 files can be inspected together\n"),
            std::string::npos)
      << bounded.err;
  for (const char* bad : {"0", "-1", "x", "", "99999999999999999999999"})
    EXPECT_EQ(Cli({"report", "--max-files", bad, App("leaf.pem")}).status, 64) << bad;
}

TEST_F(CliTest, PasswordFromFileAndPipe) {
  CliRun waiting = Cli({"report", App("chain.pfx")});
  EXPECT_EQ(waiting.status, 1);  // the password-required warning
  std::ofstream(In("pw")) << "test-pass\nignored second line\n";
  CliRun file = Cli({"report", "--password-file", In("pw"), App("chain.pfx")});
  EXPECT_EQ(file.status, 0) << file.err;
  CliRun pipe = Cli({"report", "--password-file", "-", App("chain.pfx")}, "test-pass\n");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  CliRun wrong = Cli({"report", "--password-file", "-", App("chain.pfx")}, "nope\n");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("Incorrect password. Check the password and try again"),
            std::string::npos);
  EXPECT_EQ(wrong.out.find("nope"), std::string::npos);
}

TEST_F(CliTest, ReportToNewFileNeverOverwrites) {
  CliRun r = Cli({"report", "--format", "html", "--out", In("r.html"), App("leaf.pem")});
  EXPECT_EQ(r.status, 1) << r.err;  // the issuer is missing: a warning
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err, "Saved r.html\n");
  CliRun again = Cli({"report", "--out", In("r.html"), App("leaf.pem")});
  EXPECT_EQ(again.status, 74);
  EXPECT_NE(again.err.find("A file with this name already exists"), std::string::npos);
  CliRun source = Cli({"report", "--out", App("leaf.pem"), App("leaf.pem")});
  EXPECT_EQ(source.status, 74);
  EXPECT_NE(source.err.find("Olvanta never overwrites a source file"), std::string::npos);
}

// A report that cannot reach standard output is a write failure, not a
// verdict: small (JSON) and large (HTML) reports alike.
TEST_F(CliTest, ShortWriteToStandardOutput) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* format : {"json", "html"}) {
    CliRun r =
        Cli({"report", "--format", format, App("root.pem"), App("leaf.pem")}, "", "/dev/full");
    EXPECT_EQ(r.status, 74) << format;
    EXPECT_NE(r.err.find("cannot write the report to standard output"), std::string::npos)
        << format << ": " << r.err;
  }
}

TEST_F(CliTest, Convert) {
  CliRun der =
      Cli({"convert", "--to", "der", "--out", In("leaf.cer"), App("leaf.pem"), App("root.pem")});
  EXPECT_EQ(der.status, 0) << der.err;
  EXPECT_EQ(der.err, "Saved leaf.cer\n");
  std::ofstream(In("new")) << "new-password-1\n";
  CliRun pfx = Cli({"convert", "--to", "pfx", "--new-password-file", In("new"), "--out",
                    In("o.pfx"), App("leaf.pem"), App("root.pem"), App("leaf.key")});
  EXPECT_EQ(pfx.status, 0) << pfx.err;
  EXPECT_EQ(std::system(("openssl pkcs12 -in " + In("o.pfx") +
                         " -passin pass:new-password-1 -nokeys -noout 2>/dev/null")
                            .c_str()),
            0);
  CliRun nokey = Cli({"convert", "--to", "key-pem", "--out", In("k.pem"), App("leaf.pem")});
  EXPECT_EQ(nokey.status, 2);
  EXPECT_FALSE(fs::exists(In("k.pem")));
  // Two chains and no --cert: the chains are listed, nothing is written.
  CliRun two = Cli({"convert", "--to", "der", "--out", In("x.cer"), App("root.pem"),
                    App("leaf.pem"), TestData("ec/p256-root.pem")});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("several chains are loaded"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("app.example.test"), std::string::npos);
  EXPECT_FALSE(fs::exists(In("x.cer")));
  CliRun prefix =
      Cli({"convert", "--to", "der", "--cert", "1234", "--out", In("y.cer"), App("leaf.pem")});
  EXPECT_EQ(prefix.status, 64);
}

}  // namespace
}  // namespace olvanta
