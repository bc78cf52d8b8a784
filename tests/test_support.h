// Helpers shared by the unit tests.
#pragma once

#include <string>

#include "certs/base/bytes.h"

namespace olvanta::testing {

// Path of a file under tests/testdata.
std::string TestData(const std::string& relative);
// Path of a file under the shared public test vectors.
std::string External(const std::string& relative);
// The whole file; aborts the test program when it cannot be read.
Bytes ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

}  // namespace olvanta::testing
