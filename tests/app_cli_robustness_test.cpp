// olvanta-cli under the file-size limit (ulimit -f): the kernel sends
// SIGXFSZ when a write crosses the limit, which by default ends the process
// in the middle of the write and leaves the partial file behind. The program
// must ignore the signal, so that the write fails with EFBIG, WriteNew
// removes its file, and the command reports the failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "robustness_support.h"
#include "test_support.h"

namespace olvanta::robustness {
namespace {

using olvanta::testing::TestData;

struct CliRun {
  int exitCode = -1;
  int signal = 0;
  std::string err;
};

// olvanta-cli with `args` under a file-size limit of `limit` bytes, SIGXFSZ
// at its default disposition, as a shell would start it.
CliRun CliUnderLimit(const std::vector<std::string>& args, rlim_t limit, const TempDir& dir) {
  const std::string errPath = dir / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int n = ::open("/dev/null", O_RDWR);
    ::dup2(n, 0);
    ::dup2(n, 1);
    ::dup2(e, 2);
    const struct rlimit rl = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(kCannotSetUp);
    std::vector<char*> argv{const_cast<char*>(OLVANTA_CLI)};
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  CliRun r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.err = ReadAll(errPath);
  return r;
}

TEST(CliRobustness, FileSizeLimitLeavesNoPartialFile) {
  TempDir dir;
  const std::string out = dir / "chain.pem";
  CliRun r =
      CliUnderLimit({"convert", "--to", "pem-chain", "--out", out, TestData("chain/leaf.pem"),
                     TestData("chain/intermediate.pem"), TestData("chain/root.pem")},
                    512, dir);
  if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no resource limits here";
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.exitCode, 74) << r.err;
  EXPECT_NE(r.err.find("write " + out + ": File too large"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(out)) << ReadAll(out).size() << " bytes left behind";
}

}  // namespace
}  // namespace olvanta::robustness
