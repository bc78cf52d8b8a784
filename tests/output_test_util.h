// Helpers of the output tests (conversion, PKCS#12 writer, WriteNew, HTML
// report): loading fixtures into a pool, with the shared temporary folders
// and program runner at hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "certs/analysis/pool.h"
#include "certs/base/bytes.h"
#include "certs/read/read.h"
#include "test_process.h"
#include "test_support.h"

namespace olvanta::testing {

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

// The first certificate of a file under tests/testdata, read by Parse.
inline certs::CertPtr FirstCertificate(const std::string& relative) {
  auto parsed = certs::Parse(ReadFileBytes(TestData(relative)), "");
  EXPECT_TRUE(parsed.ok()) << relative;
  return parsed->certificates.at(0);
}

// The pool of the files under tests/testdata named by `relatives`, in order.
inline certs::Set PoolOf(const std::vector<std::string>& relatives) {
  std::vector<certs::Input> inputs;
  for (const std::string& rel : relatives)
    inputs.push_back(LoadInput(TestData(rel)));
  return certs::NewSet(inputs);
}

}  // namespace olvanta::testing
