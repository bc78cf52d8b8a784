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

}  // namespace
}  // namespace olvanta::robustness
