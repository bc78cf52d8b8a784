/*
 * Gives the tests their data paths, file contents and scratch folders. Failures surface
 * differently: ReadFileBytes ends the process, WriteFileBytes and Hex record a gtest failure, and
 * WriteText answers false. TempDir ties a folder to an object, so paths built from it are good
 * only while that object lives.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace olvanta::testing {

std::string TestData(const std::string& relative) {
  return std::string(OLVANTA_TESTDATA_DIR) + "/" + relative;
}

std::string External(const std::string& relative) {
  return std::string(OLVANTA_EXTERNAL_DIR) + "/" + relative;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read test file %s\n", path.c_str());
    std::abort();
  }
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFileText(const std::string& path) {
  Bytes b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

void WriteFileBytes(const std::string& path, ByteView data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  // Buffered bytes may reach the file only here, so a full disk can first show in fclose.
  ASSERT_EQ(std::fclose(f), 0);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = status.find(std::string(field) + ":");
  if (at == std::string::npos) return -1;
  // For "VmRSS:    1234 kB" this skips 5 + 1 characters; strtol passes the blanks and stops before
  // "kB", giving 1234.
  return std::strtol(status.c_str() + at + std::strlen(field) + 1, nullptr, 10);
}

Bytes Hex(std::string_view hex) {
  Bytes b;
  EXPECT_TRUE(DecodeHex(hex, b)) << hex;
  return b;
}

TempDir::TempDir(Access access) {
  // mkdtemp replaces the X's in place, hence the writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "olvanta-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
  // chmod, unlike a creation mode, is not narrowed by the umask.
  if (access == Access::kEveryone) ::chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only sub-folders would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // A folder is visited before the iterator enters it, so its mode is opened in time. Links are
    // left out because chmod would follow them to a target outside.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0777);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, ByteView data) const {
  const std::string p = *this / name;
  // The unnamed stream closes at the end of this statement, so the data is flushed before the path
  // is returned.
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return p;
}

}  // namespace olvanta::testing
