#include "test_support.h"

#include <cstdio>
#include <cstdlib>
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

}  // namespace olvanta::testing
