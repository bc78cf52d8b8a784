// Running programs from the tests: independent tools (openssl, keytool,
// python3) and the command-line program itself, with their outputs caught.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace olvanta::testing {

// Exit status of a child that could not set up its environment (no
// namespaces, no privileges, no resource limits): the test skips.
inline constexpr int kCannotSetUp = 77;

struct CommandResult {
  int exitCode = -1;  // -1 when the program could not start or was killed
  int signal = 0;     // the signal that killed it
  std::string out;    // standard output (empty when it went to `stdoutPath`)
  std::string err;    // standard error
};

struct CommandOptions {
  std::string input;  // standard input
  // When not empty, standard output goes to this existing file (opened for
  // writing, not created or truncated) instead of being caught.
  std::string stdoutPath;
  // Variables set in the program's environment (the rest is inherited).
  std::vector<std::pair<std::string, std::string>> environment;
  // A file-size limit (RLIMIT_FSIZE) in bytes, with SIGXFSZ at its default
  // action as a shell starts a program; exit status kCannotSetUp when the
  // system refuses the limit.
  std::optional<unsigned long> fileSizeLimit;
};

// Runs `argv` (argv[0] looked up in PATH unless it holds a "/") and answers
// its exit status and outputs.
CommandResult RunProgram(const std::vector<std::string>& argv, const CommandOptions& options = {});

// An independent tool: RunProgram with `input` and LC_ALL=C.UTF-8.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = "");

// True when `program` is found in PATH.
bool HaveTool(const std::string& program);
// True when python3 runs and imports the cryptography package.
bool HavePythonCryptography();

}  // namespace olvanta::testing
