// olvanta-cli end to end: the real binary, its exit codes, and what goes to
// standard output versus standard error.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
// GCC 12 warns falsely inside <regex> when the sanitizers are on
// (maybe-uninitialized in std::function's move).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <vector>

#include "certs/json/json.h"
#include "cli/terminal.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::TestData;

// Runs the built olvanta-cli as a child process and checks its exit status, its two output streams
// and the files it leaves. Most tests go through Cli, which turns a RunProgram result into a
// CliRun, while CliTest supplies a temporary folder and paths into the test data. Tests that need
// a terminal use StartInPty, which forks the program onto a pseudo-terminal held in a PtyRun; they
// first read from it and then collect the child with Wait. The table test for TerminalSafe calls
// the library function directly, without a process.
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
  // With no path given the child's standard output is captured and comes back in `out`. With a
  // path such as /dev/full the output goes there, and the tests look at `status` and `err` alone.
  if (stdoutTo) options.stdoutPath = stdoutTo;
  testing::CommandResult r = testing::RunProgram(argv, options);
  // The result's `signal` field is dropped here. A test that has to tell a killed program from one
  // that exited needs RunProgram itself or a PtyRun.
  return CliRun{r.exitCode, std::move(r.out), std::move(r.err)};
}

class CliTest : public ::testing::Test {
 protected:
  std::string App(const std::string& f) { return TestData("app/" + f); }
  // The name is joined as it stands, so "../" pieces remain in the path and are resolved only when
  // the file is opened; the OverTheLimit case relies on this to leave the temporary folder.
  std::string In(const std::string& f) { return (dir / f).string(); }
  testing::TempDir tmp;
  // Initialised from `tmp`, so it has to stay declared after it: members are constructed in the
  // order of their declaration.
  fs::path dir{tmp.path()};
};

TEST_F(CliTest, ReportJsonToStdout) {
  // --at pins the moment of evaluation, so the verdict and generatedAt stay the same on whatever
  // day the test runs. The fourth input does not exist.
  CliRun r = Cli({"report", "--at", "2026-06-01T00:00:00Z", App("root.pem"), App("leaf.pem"),
                  App("leaf.key"), App("README-missing.txt")});
  // The report of what was read, but a skipped input is no success.
  EXPECT_EQ(r.status, 66) << r.err;
  auto json = json::Value::Parse(r.out);
  ASSERT_TRUE(json.ok()) << r.out;
  EXPECT_EQ(json->Find("verdict")->AsString(), "ok");
  EXPECT_EQ(json->Find("generatedAt")->AsString(), "2026-06-01T00:00:00Z");
  EXPECT_EQ(json->Find("certificates")->AsArray().size(), 2u);
  // The whole of standard error is compared, so one further message would fail the test.
  EXPECT_EQ(r.err, "Skipped: README-missing.txt: not a readable file\n");
}

// The leaf is valid until 2030-01-01. At 2031-01-01 it is expired: status 2. At 2029-12-15 it has
// 17 days left, inside the default window: status 1. At 2029-10-01 it has 92 days left, inside the
// window that --expiring-soon-days widens to 120: status 1 again.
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
  // The test makes no x.pem, so 64 instead of 66 shows that the arguments are judged before the
  // inputs are opened. The day counts 0 and 366 are refused, whereas 120 is accepted in the test
  // above.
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
    // The copies alternate between two certificates, c0 the root, c1 the leaf, c2 the root and so
    // on. The report still has to list 40 files, so equal contents do not merge file entries.
    fs::copy_file(App(i % 2 ? "leaf.pem" : "root.pem"), copy);
    args.push_back(copy);
  }
  CliRun all = Cli(args);
  EXPECT_EQ(all.err, "") << all.err;
  auto json = json::Value::Parse(all.out);
  ASSERT_TRUE(json.ok()) << all.out;
  EXPECT_EQ(json->Find("files")->AsArray().size(), 40u);

  // Position 1 is just behind the command name, giving "report --max-files 3 --at ...". The input
  // paths keep their order, which decides which of them fit under the bound.
  args.insert(args.begin() + 1, {"--max-files", "3"});
  CliRun bounded = Cli(args);
  json = json::Value::Parse(bounded.out);
  ASSERT_TRUE(json.ok()) << bounded.out;
  EXPECT_EQ(json->Find("files")->AsArray().size(), 3u);
  // c0, c1 and c2 use up the bound of 3, so c3 is the first input to be turned away.
  EXPECT_NE(bounded.err.find("Skipped: c3.pem: at most 3 files can be inspected together\n"),
            std::string::npos)
      << bounded.err;
  // Zero, a negative number, a word, an empty value and a number of 23 digits, too large for a
  // 64-bit integer: each is a usage error and none falls back to a default.
  for (const char* bad : {"0", "-1", "x", "", "99999999999999999999999"})
    EXPECT_EQ(Cli({"report", "--max-files", bad, App("leaf.pem")}).status, 64) << bad;
}

TEST_F(CliTest, PasswordFromFileAndPipe) {
  // Standard input is not a terminal here, so there is no prompt to answer; the locked file stays
  // in the report as a warning.
  CliRun waiting = Cli({"report", App("chain.pfx")});
  EXPECT_EQ(waiting.status, 1);  // the password-required warning
  // Only the first line is the password, without its newline. If the second line were taken in as
  // well, the unlock below would fail.
  std::ofstream(In("pw")) << "test-pass\nignored second line\n";
  CliRun file = Cli({"report", "--password-file", In("pw"), App("chain.pfx")});
  EXPECT_EQ(file.status, 0) << file.err;
  CliRun pipe = Cli({"report", "--password-file", "-", App("chain.pfx")}, "test-pass\n");
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  // A wrong password leaves the file locked, so the status is the same 1 as with no password at
  // all. What differs is the message, and the text that was tried must not turn up in the report.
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
  // This target both exists and is one of the inputs. The message about source files has to win
  // over the one about an existing name.
  CliRun source = Cli({"report", "--out", App("leaf.pem"), App("leaf.pem")});
  EXPECT_EQ(source.status, 74);
  EXPECT_NE(source.err.find("Olvanta never overwrites a source file"), std::string::npos);
}

// The saved report is byte for byte the one on standard output, for a
// report of many pieces too.
TEST_F(CliTest, SavedReportIsTheStandardOutput) {
  for (const std::string format : {"json", "html"}) {
    // Both runs share these inputs and the fixed time. Without --at, generatedAt could differ
    // between the runs and the byte comparison would fail.
    const std::vector<std::string> inputs{
        "--at",          "2026-06-01T00:00:00Z", TestData("bounds/deep.pem"),
        App("leaf.pem"), App("leaf.key"),        App("root.pem")};
    std::vector<std::string> toStdout{"report", "--format", format};
    toStdout.insert(toStdout.end(), inputs.begin(), inputs.end());
    std::vector<std::string> toFile = toStdout;
    // Position 3 is behind "report --format json", so --out lands among the options and the inputs
    // follow unchanged.
    toFile.insert(toFile.begin() + 3, {"--out", In("r." + format)});
    CliRun out = Cli(toStdout);
    CliRun saved = Cli(toFile);
    EXPECT_EQ(saved.status, out.status) << saved.err;
    EXPECT_EQ(saved.err, "Saved r." + format + "\n");
    EXPECT_TRUE(saved.out.empty());
    // 1u << 20 is 1048576 bytes. The lower bound makes sure that the comparison below covers a
    // large report and does not shrink to a trivial one if the test data changes.
    EXPECT_GT(out.out.size(), 1u << 20) << format;
    EXPECT_EQ(ReadFileText(In("r." + format)), out.out) << format;
  }
}

// A report that cannot reach standard output is a write failure, not a
// verdict: small (JSON) and large (HTML) reports alike.
TEST_F(CliTest, ShortWriteToStandardOutput) {
  // /dev/full accepts an open but fails each write with "no space left". A small report can sit in
  // an output buffer until the final flush, while a large one fails on the way, so both kinds are
  // tried.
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
  // openssl opens the file as an independent reader. Its success also shows that the newline
  // behind the password in the file "new" did not become part of the password.
  EXPECT_EQ(std::system(("openssl pkcs12 -in " + In("o.pfx") +
                         " -passin pass:new-password-1 -nokeys -noout 2>/dev/null")
                            .c_str()),
            0);
  // There is no key to export, so the command fails with 2, and the output file must not have been
  // created on the way.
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
  // Four digits are refused as a usage error even though the only input loads. The eight digits
  // given in CliNoInput end in 66 instead, because of an input that was skipped.
  CliRun prefix =
      Cli({"convert", "--to", "der", "--cert", "1234", "--out", In("y.cer"), App("leaf.pem")});
  EXPECT_EQ(prefix.status, 64);
}

// ---- No silent success; folders -------------------------------------------

std::vector<std::string> FileNames(const std::string& report) {
  // Names are returned in the order of the report, so callers check sorting as well as content.
  // Text that does not parse gives one marker entry, which makes the caller's comparison fail with
  // a readable message instead of a crash.
  std::vector<std::string> names;
  auto json = json::Value::Parse(report);
  if (!json.ok()) return {"(no JSON)"};
  for (const auto& f : json->Find("files")->AsArray())
    names.push_back(f.Find("name")->AsString());
  return names;
}

// Any named input that is not taken in makes the run fail with 66, whatever
// the verdict; the report of what was read is still written.
struct NotTakenIn {
  const char* name;
  std::vector<std::string> extra;  // relative to the case's folder
  const char* message;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const NotTakenIn& c, std::ostream* os) {
  *os << c.name;
}

class CliNoInput : public CliTest, public ::testing::WithParamInterface<NotTakenIn> {};

TEST_P(CliNoInput, ReportFailsWith66AndConvertWritesNothing) {
  // The folder and the text file are made for every case, though a case names at most one of them;
  // the others simply go unused.
  fs::create_directories(In("empty-folder"));
  std::ofstream(In("notes.txt")) << "x";
  std::vector<std::string> inputs{App("root.pem"), App("leaf.pem")};
  for (const std::string& e : GetParam().extra)
    inputs.push_back(In(e));
  // The root and the leaf fill the bound of 2. A missing file, an unsupported one and an empty
  // folder come after them and must still be reported with their own reasons, not as being over
  // the limit.
  std::vector<std::string> report{"report", "--at", "2026-06-01T00:00:00Z", "--max-files", "2"};
  report.insert(report.end(), inputs.begin(), inputs.end());
  CliRun r = Cli(report);
  EXPECT_EQ(r.status, 66) << r.err;
  EXPECT_EQ(FileNames(r.out), (std::vector<std::string>{"root.pem", "leaf.pem"}));
  // rfind with position 0 can match only at the start, so this checks that standard error begins
  // with "Skipped: ".
  EXPECT_EQ(r.err.rfind("Skipped: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;

  // convert is stricter than report: with the same inputs, one that is skipped stops the whole
  // command, and no output file appears.
  std::vector<std::string> convert{"convert",     "--to", "der",   "--cert",     "00000000",
                                   "--max-files", "2",    "--out", In("out.cer")};
  convert.insert(convert.end(), inputs.begin(), inputs.end());
  CliRun c = Cli(convert);
  EXPECT_EQ(c.status, 66) << c.err;
  EXPECT_NE(c.err.find("nothing was written"), std::string::npos) << c.err;
  EXPECT_FALSE(fs::exists(In("out.cer")));
}

// In() puts the temporary folder in front of each extra input. OverTheLimit therefore climbs with
// "../" up to the root directory, where further steps up have no effect, and comes down again
// through OLVANTA_TESTDATA_DIR, which has to be an absolute path. The case names become part of
// the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CliNoInput,
    ::testing::Values(NotTakenIn{"Missing", {"missing.pem"}, "missing.pem: not a readable file"},
                      NotTakenIn{"Unsupported", {"notes.txt"}, "notes.txt: unsupported file type"},
                      NotTakenIn{"OverTheLimit",
                                 {"../../../../../../../../../../../../" OLVANTA_TESTDATA_DIR
                                  "/ec/p256-root.pem"},
                                 "p256-root.pem: at most 2 files can be inspected together"},
                      NotTakenIn{"EmptyFolder",
                                 {"empty-folder"},
                                 "empty-folder: no certificate or key files in the folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every input taken in: the verdict decides, as before.
TEST_F(CliTest, AllInputsTakenInKeepTheVerdictStatus) {
  CliRun r = Cli({"report", "--at", "2026-06-01T00:00:00Z", App("root.pem"), App("leaf.pem")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A report that cannot be written wins over a skipped input.
  if (fs::exists("/dev/full")) {
    // Two failures at once: the missing input alone would give 66, the unwritable report gives 74.
    CliRun full = Cli({"report", App("root.pem"), In("missing.pem")}, "", "/dev/full");
    EXPECT_EQ(full.status, 74) << full.err;
  }
}

// A folder gives the supported files directly inside it, sorted by name;
// --recursive its subfolders too, never through a link. Pipes, sockets,
// devices, loops and dangling links are skipped with their reasons and
// nothing blocks.
TEST_F(CliTest, FoldersAndSpecialEntries) {
  const fs::path d = dir / "certs";
  fs::create_directories(d / "sub" / "deeper");
  // The files are created in the opposite order to their names, so the expected order comes from
  // sorting. The upper-case ending of a-leaf.PEM shows that the case of an extension does not
  // matter.
  fs::copy_file(App("root.pem"), d / "b-root.pem");
  fs::copy_file(App("leaf.pem"), d / "a-leaf.PEM");
  fs::copy_file(App("leaf.key"), d / "sub" / "leaf.key");
  fs::copy_file(TestData("ec/p256-root.pem"), d / "sub" / "deeper" / "p256.crt");
  // Unsupported files found inside a folder are passed over in silence. The same kind of file
  // named on the command line is reported and leads to 66, as in CliNoInput.
  std::ofstream(d / "README") << "not a certificate";
  std::ofstream(d / "notes.txt") << "not a certificate";
  // The link carries a supported extension but points to a folder. It is neither read nor
  // reported, not even with --recursive; following it would list leaf.key and p256.crt twice.
  fs::create_directory_symlink(d / "sub", d / "linked.pem");  // a link to a folder
  // Following this link would lead from sub back to its parent and round again without end.
  fs::create_directory_symlink(d, d / "sub" / "up");          // a link back up
  fs::create_symlink(d / "loop.pem", d / "loop.pem");         // a loop
  fs::create_symlink(d / "nowhere.pem", d / "dangling.pem");  // to nothing
  fs::create_symlink("/dev/null", d / "device.cer");          // a device
  ASSERT_EQ(::mkfifo((d / "pipe.pem").c_str(), 0600), 0);     // a named pipe
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (d / "socket.der").string();
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero
  // that strcpy writes, so a long temporary path fails here instead of overrunning the address.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  // bind is what creates the socket entry in the folder; nothing has to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  CliRun flat = Cli({"report", "--at", "2026-06-01T00:00:00Z", d.string()});
  EXPECT_EQ(flat.status, 66) << flat.err;
  EXPECT_EQ(FileNames(flat.out), (std::vector<std::string>{"a-leaf.PEM", "b-root.pem"}));
  const std::string p = d.string() + "/";
  // Five lines, in order of name. README, notes.txt and linked.pem are absent from them, since
  // entries that are silently passed over do not count as skipped.
  EXPECT_EQ(flat.err, "Skipped: " + p + "dangling.pem: a symbolic link to nothing\n" +
                          "Skipped: " + p + "device.cer: a device, not a file\n" + "Skipped: " + p +
                          "loop.pem: a symbolic link loop\n" + "Skipped: " + p +
                          "pipe.pem: a named pipe, not a file\n" + "Skipped: " + p +
                          "socket.der: a socket, not a file\n");

  CliRun deep = Cli({"report", "--recursive", "--at", "2026-06-01T00:00:00Z", d.string()});
  EXPECT_EQ(deep.status, 66) << deep.err;
  // The order follows the path and not the bare name: the folder's own files come first, then
  // sub/deeper/p256.crt before sub/leaf.key, because "deeper" sorts before "leaf.key".
  EXPECT_EQ(FileNames(deep.out),
            (std::vector<std::string>{"a-leaf.PEM", "b-root.pem", "p256.crt", "leaf.key"}));
  // Going into the subfolders adds no message, so the link sub/up is left out without a word.
  EXPECT_EQ(deep.err, flat.err);

  // Only supported files: the verdict decides.
  CliRun clean = Cli({"report", "-r", "--at", "2026-06-01T00:00:00Z", (d / "sub").string()});
  EXPECT_EQ(FileNames(clean.out), (std::vector<std::string>{"p256.crt", "leaf.key"}));
  // The verdict on this root and an unrelated key is not the subject here. The test only asks that
  // no input counts as skipped.
  EXPECT_NE(clean.status, 66) << clean.err;
  EXPECT_EQ(clean.err, "");
  ::close(sock);
}

TEST_F(CliTest, UnreadableSubfolderIsSkipped) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  fs::create_directories(dir / "top" / "closed");
  fs::copy_file(App("root.pem"), dir / "top" / "root.pem");
  fs::permissions(dir / "top" / "closed", fs::perms::none);
  CliRun r = Cli({"report", "--recursive", (dir / "top").string()});
  // The permissions come back before the checks, so that nothing after this run meets a folder it
  // cannot open.
  fs::permissions(dir / "top" / "closed", fs::perms::owner_all);
  EXPECT_EQ(r.status, 66);
  EXPECT_EQ(r.err,
            "Skipped: " + (dir / "top" / "closed").string() + ": the folder cannot be read\n");
}

// The exit statuses stand in one table, the same in --help, the README and
// the man page.
TEST_F(CliTest, ExitStatusTableIsTheSameEverywhere) {
  using Table = std::vector<std::pair<std::string, std::string>>;
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      out.push_back(l);
    return out;
  };
  // The table is read with a small state machine. Nothing counts before "Exit status:". A row is
  // one to three spaces, a number, two spaces and text; a line indented by six spaces continues
  // the row above it. Lines between the heading and the first row are ignored, and after that the
  // first line of another shape ends the table.
  Table help;
  bool inTable = false;
  for (const std::string& l : lines(Cli({"--help"}).out)) {
    std::smatch m;
    if (l == "Exit status:") {
      inTable = true;
    } else if (inTable && std::regex_match(l, m, std::regex(" {1,3}([0-9]+)  (.*)"))) {
      help.emplace_back(m[1], m[2]);
    } else if (inTable && !help.empty() && l.rfind("      ", 0) == 0) {
      // The six spaces of indentation are cut and one space is put in, so "  1  some" followed by
      // "      text" gives the entry "some text", comparable with the single-line rows of the
      // other two documents.
      help.back().second += " " + l.substr(6);
    } else if (inTable && !help.empty()) {
      break;
    }
  }
  const std::string root = std::string(OLVANTA_TESTDATA_DIR) + "/../../";
  Table readme, man;
  // Every README line with a number in its first cell counts as a row, wherever it stands; header
  // and separator rows do not match. Another two-column table of that shape in the README would
  // therefore break the comparison.
  for (const std::string& l : lines(ReadFileText(root + "README.md"))) {
    std::smatch m;
    if (std::regex_match(l, m, std::regex("\\| ([0-9]+) \\| (.*) \\|")))
      readme.emplace_back(m[1], m[2]);
  }
  for (const std::string& l : lines(ReadFileText(root + "packaging/man/olvanta-cli.1"))) {
    std::smatch m;
    // In the man page source a row is a number, a tab and the text on one line.
    if (std::regex_match(l, m, std::regex("([0-9]+)\t(.*)"))) man.emplace_back(m[1], m[2]);
  }
  // Without a fixed count, three tables that all failed to parse would be empty and compare equal.
  ASSERT_EQ(help.size(), 6u) << Cli({"--help"}).out;
  EXPECT_EQ(help, readme);
  EXPECT_EQ(help, man);
}

// ---- What reaches the terminal --------------------------------------------

TEST(TerminalSafe, Table) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.pem", "plain name.pem"},
      {"a\x1b]52;c;aGk=\x07", "a\\x1b]52;c;aGk=\\x07"},
      {"\x1b[2J\x1b]0;t\x1b\\", "\\x1b[2J\\x1b]0;t\\x1b\\"},
      {"t\tn\nr\r\x7f", "t\\tn\\nr\\r\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},                               // C1 CSI
      {"x\xE2\x80\xAEgpj.pem", "x\\u202egpj.pem"},  // RLO
      {"\xE2\x81\xA6\xE2\x81\xA9\xD8\x9C\xE2\x80\x8F", "\\u2066\\u2069\\u061c\\u200f"},
      {"\xE2\x80\xA8", "\\u2028"},
      {"bad\xFF\xC3", "bad\\xff\\xc3"},
      {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x94\x92", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x94\x92"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(cli::TerminalSafe(in), out) << ::testing::PrintToString(in);
}

// Names with escape sequences reach standard error escaped: "Skipped:",
// "Saved" and the chain list of convert.
TEST_F(CliTest, MessagesEscapeNames) {
  const std::string evil = "x\x1b]0;owned\x07\xE2\x80\xAE";
  const std::string shown = "x\\x1b]0;owned\\x07\\u202e";
  std::ofstream(In(evil + ".txt")) << "x";
  CliRun r = Cli({"report", In(evil + ".txt")});
  EXPECT_EQ(r.err, "Skipped: " + shown + ".txt: unsupported file type\n");

  // The name is escaped only in the message; the path handed to the system keeps its raw bytes,
  // and the save succeeds under that name.
  CliRun saved = Cli({"convert", "--to", "der", "--out", In(evil + ".cer"), App("leaf.pem")});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err, "Saved " + shown + ".cer\n");

  const std::string cert = TestData("cli/terminal-escape.pem");
  CliRun two = Cli({"convert", "--to", "der", "--out", In("x.cer"), cert, App("root.pem")});
  EXPECT_EQ(two.status, 2);
  // The chain list has to show the names taken from the certificates. No raw ESC may be in it, and
  // the check below makes sure that the escaped name really is there.
  EXPECT_EQ(two.err.find('\x1b'), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("\\x1b]0;pwned\\x07\\x1b[2Jevil\\u202egpj.pem\\u009b31m"),
            std::string::npos)
      << two.err;
}

// ---- The text format --------------------------------------------------------

// Every ESC in `text` starts one of the writer's own colour sequences.
bool OnlyColourSequences(const std::string& text) {
  static const std::regex sgr("^\x1b\\[[0-9;]*m");
  // Each ESC is tested on its own against the 16 characters that start with it, which is ample for
  // a colour code. "\x1b[33m" passes, while "\x1b[2J" fails because it ends in J and not in m.
  // Text without any ESC passes too, so callers that expect colour check for it separately.
  for (std::size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1))
    if (!std::regex_search(text.substr(at, 16), sgr)) return false;
  return true;
}

TEST_F(CliTest, TextFormat) {
  CliRun r = Cli({"report", "--format", "text", "--at", "2026-06-01T00:00:00Z", App("root.pem"),
                  App("leaf.pem"), App("leaf.key")});
  EXPECT_EQ(r.status, 0) << r.err;
  // No colour into a file.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  const std::string& t = r.out;
  // Gives the offset of the text, or npos when it is absent.
  auto at = [&](const std::string& s) { return t.find(s); };
  EXPECT_EQ(t.rfind("Olvanta 1.0.1 · generated 2026-06-01 00:00 UTC", 0), 0u) << t;
  EXPECT_NE(at("\nOK: "), std::string::npos) << t;
  EXPECT_NE(at("0 error(s) · 0 warning(s) · "), std::string::npos) << t;
  // Sections in order.
  std::size_t last = 0;
  for (const char* h :
       {"\nFiles\n", "\nFindings\n", "\nChains\n", "\nPrivate keys\n", "\nNot checked\n"}) {
    EXPECT_GT(at(h), last) << h << "\n" << t;
    last = at(h);
  }
  EXPECT_NE(at("  leaf.pem  PEM · 1 certificate(s) · 0 private key(s)\n"), std::string::npos);
  EXPECT_NE(at("  Passed ("), std::string::npos) << t;
  // The chain as a tree from the leaf to the root, with validity and days.
  EXPECT_TRUE(std::regex_search(
      t, std::regex("\n    app\\.example\\.test · End entity · valid, until 2030-01-01 00:00 "
                    "UTC, [0-9]+ days left\n    └─ Test Root CA · Root CA · valid, until "
                    "2035-01-01 00:00 UTC, [0-9]+ days left\n")))
      << t;
  EXPECT_TRUE(std::regex_search(t, std::regex("\n  ECDSA P-256 [^\n]* from leaf\\.key · "
                                              "matches app\\.example\\.test\n")))
      << t;
  EXPECT_NE(at("  - Revocation is not checked (no OCSP or CRL requests).\n"), std::string::npos);
  // The Linux build names the store that exists there.
  EXPECT_NE(at("  - Trust is not evaluated against the system certificate store or any other "
               "trust store.\n"),
            std::string::npos);
  EXPECT_EQ(at("Windows"), std::string::npos);

  // Findings grouped by severity, errors first.
  CliRun later = Cli({"report", "--format", "text", "--at", "2031-01-01T00:00:00Z", App("root.pem"),
                      App("leaf.pem")});
  EXPECT_EQ(later.status, 2);
  EXPECT_LT(later.out.find("  Errors ("), later.out.find("  Passed ("));
  // Past the end of validity the number of days turns negative; here the sign alone is checked,
  // right behind the date.
  EXPECT_NE(later.out.find("expired, until 2030-01-01 00:00 UTC, -"), std::string::npos);

  // Standard output is not a terminal in this run, so the colour comes from "always" alone. The
  // leaf without its issuer supplies the warning.
  CliRun colour = Cli({"report", "--format", "text", "--color", "always", App("leaf.pem")});
  EXPECT_NE(colour.out.find("\x1b[33m"), std::string::npos);  // the warning's tone
  EXPECT_TRUE(OnlyColourSequences(colour.out));
  EXPECT_EQ(Cli({"report", "--format", "text", "--color", "sometimes", App("leaf.pem")}).status,
            64);
  // The text format goes to standard output only: together with --out it is a usage error, unlike
  // json and html.
  EXPECT_EQ(Cli({"report", "--format", "text", "--out", In("r.txt"), App("leaf.pem")}).status, 64);
}

// A certificate name that holds an escape sequence cannot move the cursor,
// set the title or reorder the line, coloured or not.
TEST_F(CliTest, TextFormatEscapesNames) {
  for (const char* colour : {"never", "always"}) {
    CliRun r =
        Cli({"report", "--format", "text", "--color", colour, TestData("cli/terminal-escape.pem")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(OnlyColourSequences(r.out)) << colour;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_EQ(r.out.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos);
    // The escaped name has to be present. Otherwise the checks for missing raw bytes would also
    // pass on a report that left the name out.
    EXPECT_NE(r.out.find("\\x1b]0;pwned\\x07\\x1b[2Jevil\\u202egpj.pem\\u009b31m"),
              std::string::npos)
        << r.out;
  }
}

// ---- At a terminal ------------------------------------------------------------

// olvanta-cli on a pseudo-terminal as its controlling terminal.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept open by the test to read the terminal's settings
  std::string seen;

  // Reads until `needle` appears or the time is up.
  bool WaitFor(const std::string& needle, int ms = 10000) {
    // One deadline covers the whole wait, and each poll gets only the time that is left. A program
    // that keeps sending small pieces therefore cannot stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The search covers everything read so far, so a needle split over two reads is found. Text
    // that has already been seen also satisfies a later call at once.
    while (seen.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string Rest() {
    // The needle never comes, so this collects whatever arrives within three seconds. The end of
    // the program does not cut it short, because the slave side held open by the test keeps the
    // master from reporting an end. Call it before Wait: a program with much to print could block
    // on a full terminal buffer while the test waits for it to exit.
    WaitFor("\x01\x02never", 3000);
    return seen;
  }
  bool Echo() const {
    termios t{};
    // The settings are read through the test's own slave descriptor, which still works after the
    // program has exited. A failed read counts as echo off.
    return ::tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }
  int Wait() {
    // Blocks until the child ends and returns the raw waitpid status, to be taken apart with
    // WIFEXITED, WIFSIGNALED and their companions. The child can be collected only once.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  // Closes the descriptors only; collecting the child is left to Wait. The -1 defaults mean that a
  // run whose openpty failed closes nothing.
  ~PtyRun() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

// Fills `run` through a reference because the ASSERT macros can stand only in functions that
// return void. Such a failure leaves this function but not the test that called it.
void StartInPty(PtyRun& run, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
  ASSERT_EQ(::openpty(&run.master, &run.slave, nullptr, nullptr, nullptr), 0);
  run.pid = ::fork();
  ASSERT_GE(run.pid, 0);
  // In the child the order counts. setsid makes it the leader of a new session without a terminal,
  // which it must be before TIOCSCTTY can make the slave its controlling terminal. Only then do
  // keys such as Ctrl-C typed at the master reach it as signals. The slave then becomes its
  // standard input, output and error.
  if (run.pid == 0) {
    ::setsid();
    ::ioctl(run.slave, TIOCSCTTY, 0);
    ::dup2(run.slave, 0);
    ::dup2(run.slave, 1);
    ::dup2(run.slave, 2);
    ::close(run.master);
    for (const std::string& e : env)
      ::putenv(const_cast<char*>(e.c_str()));
    ::unsetenv("NO_COLOR");
    // A second pass, because the unsetenv that clears a NO_COLOR inherited from the test's own
    // environment also removes one set by the first pass. Afterwards the variable is present only
    // if `env` asked for it.
    for (const std::string& e : env)
      if (e.rfind("NO_COLOR=", 0) == 0) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(OLVANTA_CLI)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execv reads the list up to a null pointer. The entries point into `args`, which stays alive
    // because the child goes straight on to execv; if that fails, the child leaves with 127.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

// The prompt turns echo off and every way out of it turns echo back on: a
// signal from the keyboard or from elsewhere ends the process with its own
// default effect and the terminal as it was.
struct PromptExit {
  const char* name;
  // The signal expected to end the process, whether it comes from a key or from kill().
  int signal;
  const char* keys;  // typed at the prompt, or "" to send `signal` with kill()
};

void PrintTo(const PromptExit& c, std::ostream* os) {
  *os << c.name;
}

class CliPrompt : public CliTest, public ::testing::WithParamInterface<PromptExit> {};

TEST_P(CliPrompt, RestoresTheTerminal) {
  const std::string evil = In("chain\x1b[2J.pfx");
  fs::copy_file(App("chain.pfx"), evil);
  PtyRun run;
  StartInPty(run, {"report", evil});
  // Waiting for the prompt comes first, since a signal sent earlier could hit the program before
  // it has touched the terminal. Echo has to be off by the time the prompt is visible, or the
  // check that follows would fail. The ESC in the file name appears in escaped form.
  ASSERT_TRUE(run.WaitFor("Password for chain\\x1b[2J.pfx: ")) << run.seen;
  EXPECT_FALSE(run.Echo());
  if (*GetParam().keys) {
    // The key is written to the master as if typed, and the terminal driver turns it into the
    // signal. This works only while the prompt leaves signal keys enabled and switches off nothing
    // but the echo.
    ASSERT_EQ(::write(run.master, GetParam().keys, std::strlen(GetParam().keys)),
              static_cast<ssize_t>(std::strlen(GetParam().keys)));
  } else {
    ::kill(run.pid, GetParam().signal);
  }
  const int status = run.Wait();
  // The process has to die of the signal itself. An ordinary exit with a number that stands for
  // the signal would not satisfy this, and a calling shell could not tell the interruption from a
  // failure.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  // Checked only after Wait, so this is the state in which the program finally left the terminal.
  EXPECT_TRUE(run.Echo());
}

INSTANTIATE_TEST_SUITE_P(Exits, CliPrompt,
                         ::testing::Values(PromptExit{"CtrlC", SIGINT, "\x03"},
                                           PromptExit{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           PromptExit{"Term", SIGTERM, ""},
                                           PromptExit{"Hangup", SIGHUP, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, PromptAnsweredRestoresTheTerminal) {
  PtyRun run;
  StartInPty(run, {"report", "--format", "text", "--color", "never", App("chain.pfx")});
  ASSERT_TRUE(run.WaitFor("Password for chain.pfx: ")) << run.seen;
  EXPECT_FALSE(run.Echo());
  // Ten bytes: the nine characters of the password and the newline that ends the line.
  ASSERT_EQ(::write(run.master, "test-pass\n", 10), 10);
  const std::string out = run.Rest();
  const int status = run.Wait();
  // Status 0 shows that the typed password was accepted; the same file left locked gives 1, as in
  // PasswordFromFileAndPipe.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << out;
  EXPECT_TRUE(run.Echo());
  EXPECT_EQ(out.find("test-pass"), std::string::npos);  // never echoed
}

// Colour by default on a terminal, none with NO_COLOR.
TEST_F(CliTest, ColourAtATerminalUnlessNoColor) {
  for (const bool noColour : {false, true}) {
    PtyRun run;
    std::vector<std::string> env;
    if (noColour) env.push_back("NO_COLOR=1");
    StartInPty(run, {"report", "--format", "text", App("leaf.pem")}, env);
    const std::string out = run.Rest();
    run.Wait();
    // "Not checked" heads the last section of the report, so finding it shows that the output was
    // complete before colour is judged.
    EXPECT_NE(out.find("Not checked"), std::string::npos) << out;
    // Compares two truth values: an escape sequence has to be present without NO_COLOR and absent
    // with it, so one line covers both rounds.
    EXPECT_EQ(out.find("\x1b[") != std::string::npos, !noColour) << out;
  }
}

}  // namespace
}  // namespace olvanta
