/*
 * Runs a program in a forked child and collects its exit status and outputs. Standard input and
 * the caught outputs are files in a temporary folder, so a child can write a lot without blocking
 * on a full pipe. The parent waits first and reads the files afterwards, before the folder goes at
 * return. RunCommand fixes the locale on top of RunProgram, and the two tool checks look only at
 * its exit code.
 */
#include "test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "test_support.h"

namespace olvanta::testing {
namespace {

// The file's bytes, or "" when the child did not get to create it.
std::string Contents(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

CommandResult RunProgram(const std::vector<std::string>& argv, const CommandOptions& options) {
  CommandResult r;
  TempDir io;
  const std::string inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
  if (!WriteText(inPath, options.input)) return r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = options.stdoutPath.empty()
                        ? ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                        : ::open(options.stdoutPath.c_str(), O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit runs no destructors, so the child does not remove the folder that the parent still
    // reads from.
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : options.environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_DFL);
      // Set in the child, so the test process keeps its own limit; it also bounds the caught
      // output files.
      const struct rlimit rl = {*options.fileSizeLimit, *options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(kCannotSetUp);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait; without the retry, status would still be 0 and read as exit
  // code 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  if (options.stdoutPath.empty()) r.out = Contents(outPath);
  r.err = Contents(errPath);
  return r;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input) {
  CommandOptions options;
  options.input = input;
  options.environment = {{"LC_ALL", "C.UTF-8"}};
  return RunProgram(argv, options);
}

bool HaveTool(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}).exitCode == 0;
}

bool HavePythonCryptography() {
  // The static runs python3 once per test process; later calls reuse the answer.
  static const bool have = RunCommand({"python3", "-c", "import cryptography"}).exitCode == 0;
  return have;
}

}  // namespace olvanta::testing
