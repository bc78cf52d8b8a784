// Helpers shared by the unit tests: test data paths, whole-file reading and
// writing, hex fixtures and temporary folders. Running programs is in
// test_process.h, loading certificate and key files in test_certs.h.
#pragma once

#include <string>
#include <string_view>

#include "certs/base/bytes.h"

namespace olvanta::testing {

// Path of a file under tests/testdata.
std::string TestData(const std::string& relative);
// Path of a file under the shared public test vectors.
std::string External(const std::string& relative);
// The whole file; aborts the test program when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
// Creates or truncates `path` with `data`; a fatal test failure when that fails.
void WriteFileBytes(const std::string& path, ByteView data);
// The same without gtest assertions (for forked children): false on failure.
bool WriteText(const std::string& path, const std::string& text);
// True when `path` names anything, a dangling link included.
bool Exists(const std::string& path);

// The figure in kB of a line of /proc/self/status ("VmHWM", "VmRSS"); -1
// when the line is missing.
long StatusKb(const char* field);

// The bytes of hexadecimal digits of either case; a test failure (and the
// bytes decoded so far) on odd length or a bad digit.
Bytes Hex(std::string_view hex);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes (read-only sub-folders included).
class TempDir {
 public:
  enum class Access {
    kOwner,     // mode 0700
    kEveryone,  // mode 0777: a child that gave up root can still work inside
  };
  explicit TempDir(Access access = Access::kOwner);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `data` to the file `name` in the folder; answers its path.
  std::string Write(const std::string& name, ByteView data) const;

 private:
  std::string path_;
};

}  // namespace olvanta::testing
