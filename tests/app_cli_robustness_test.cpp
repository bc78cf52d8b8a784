// olvanta-cli under the file-size limit (ulimit -f): the kernel sends
// SIGXFSZ when a write crosses the limit, which by default ends the process
// in the middle of the write and leaves the partial file behind. The program
// must ignore the signal, so that the write fails with EFBIG, WriteNew
// removes its file, and the command reports the failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robustness_support.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta::robustness {
namespace {

using olvanta::testing::TestData;

// olvanta-cli with `args` under a file-size limit of `limit` bytes, SIGXFSZ
// at its default disposition, as a shell would start it.
testing::CommandResult CliUnderLimit(const std::vector<std::string>& args, unsigned long limit) {
  std::vector<std::string> argv{OLVANTA_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::CommandOptions options;
  options.fileSizeLimit = limit;
  return testing::RunProgram(argv, options);
}

TEST(CliRobustness, FileSizeLimitLeavesNoPartialFile) {
  TempDir dir;
  const std::string out = dir / "chain.pem";
  testing::CommandResult r =
      CliUnderLimit({"convert", "--to", "pem-chain", "--out", out, TestData("chain/leaf.pem"),
                     TestData("chain/intermediate.pem"), TestData("chain/root.pem")},
                    512);
  if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no resource limits here";
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 74) << r.err;
  EXPECT_NE(r.err.find("write " + out + ": File too large"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(out)) << ReadAll(out).size() << " bytes left behind";
}

// A report saved with --out that crosses the limit half way: the command
// fails with the system's words and the folder holds nothing, neither the
// final name nor a temporary file.
TEST(CliRobustness, ReportOverTheFileSizeLimitLeavesNothing) {
  for (const std::string format : {"json", "html"}) {
    TempDir dir;
    const std::string out = dir / ("report." + format);
    testing::CommandResult r = CliUnderLimit(
        {"report", "--format", format, "--out", out, TestData("bounds/deep.pem")}, 256 * 1024);
    if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no resource limits here";
    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
    EXPECT_EQ(r.exitCode, 74) << r.err;
    EXPECT_EQ(r.err, "olvanta-cli: write " + out + ": File too large\n");
    EXPECT_EQ(Listing(dir.path()), "") << format;
  }
}

// --out into a folder the user may not write: nothing is made, and the
// failure is the system's. Root passes permission checks, so the child gives
// root up before it starts the command.
TEST(CliRobustness, ReportIntoALockedFolder) {
  TempDir dir;
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  ChildResult r = InChild([&] {
    if (!DropRoot()) ::_exit(kCannotSetUp);
    testing::CommandResult cli = testing::RunProgram(
        {OLVANTA_CLI, "report", "--out", locked + "/r.json", TestData("app/leaf.pem")});
    return std::to_string(cli.exitCode) + " " + cli.err;
  });
  if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no privilege changes here";
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "74 olvanta-cli: open " + locked + "/r.json: Permission denied\n");
  EXPECT_EQ(Listing(locked), "");
}

}  // namespace
}  // namespace olvanta::robustness
