// Helpers of the output tests (conversion, PKCS#12 writer, WriteNew, HTML
// report): temporary folders, running independent tools, loading fixtures
// into a pool. Header-only so that each test program stays self-contained.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "certs/analysis/pool.h"
#include "certs/base/bytes.h"
#include "certs/read/read.h"
#include "test_support.h"

namespace olvanta::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "olvanta-out-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFileBytes(const std::string& path, ByteView data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  ASSERT_EQ(std::fclose(f), 0);
}

struct CommandResult {
  int exitCode = -1;  // -1 when the program could not run or was killed
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs `argv` (looked up in PATH) with `input` on its standard input and
// LC_ALL=C.UTF-8; answers its exit code and both outputs.
inline CommandResult RunCommand(const std::vector<std::string>& argv,
                                const std::string& input = "") {
  CommandResult r;
  TempDir io;
  const std::string inPath = io / "stdin", outPath = io / "stdout", errPath = io / "stderr";
  WriteFileBytes(inPath, AsBytes(input));
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFileText(outPath);
  r.err = ReadFileText(errPath);
  return r;
}

// True when `program` is found in PATH.
inline bool HaveTool(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v " + program}).exitCode == 0;
}

// True when python3 runs and imports the cryptography package.
inline bool HavePythonCryptography() {
  static const bool have = RunCommand({"python3", "-c", "import cryptography"}).exitCode == 0;
  return have;
}

// One fixture file read and parsed as the application does it.
inline certs::Input LoadInput(const std::string& path, std::string_view password = "") {
  auto parsed = certs::Parse(ReadFileBytes(path), password);
  if (!parsed.ok()) {
    ADD_FAILURE() << path << ": " << parsed.error().Message();
    return {};
  }
  return certs::Input{std::filesystem::path(path).filename().string(),
                      std::make_shared<const certs::Parsed>(std::move(parsed).value())};
}

// The pool of the files under tests/testdata named by `relatives`, in order.
inline certs::Set PoolOf(const std::vector<std::string>& relatives) {
  std::vector<certs::Input> inputs;
  for (const std::string& rel : relatives)
    inputs.push_back(LoadInput(TestData(rel)));
  return certs::NewSet(inputs);
}

}  // namespace olvanta::testing
