// The name App shows for a path: the last element, where only "/" separates
// elements on Linux and "/" and "\" (after a drive prefix) on Windows. Both
// rules are tested on every system; the files and the save answer show this
// system's rule.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "fake_host.h"
#include "test_support.h"

namespace olvanta::app {
namespace {

struct NameCase {
  const char* path;
  const char* windows;  // the Windows rule
  const char* posix;    // the rule elsewhere
};

const NameCase kNameCases[] = {
    {"/home/u/certs/leaf.pem", "leaf.pem", "leaf.pem"},
    {"/home/u/back\\slash.pem", "slash.pem", "back\\slash.pem"},
    {"C:\\Users\\u\\leaf.pem", "leaf.pem", "C:\\Users\\u\\leaf.pem"},
    {"C:/Users/u/leaf.pem", "leaf.pem", "leaf.pem"},
    {"C:leaf.pem", "leaf.pem", "C:leaf.pem"},
    {"/tmp/C:leaf.pem", "C:leaf.pem", "C:leaf.pem"},
    {"/tmp/certs/", "certs", "certs"},
    {"/tmp/certs\\", "certs", "certs\\"},
    {"\\\\server\\share\\a.cer", "a.cer", "\\\\server\\share\\a.cer"},
    {"relative/a\\b\\c.crt", "c.crt", "a\\b\\c.crt"},
    {"plain.der", "plain.der", "plain.der"},
    {"/", "", ""},
    {"", "", ""},
};

TEST(AppBaseName, SeparatorRules) {
  for (const NameCase& c : kNameCases) {
    EXPECT_EQ(App::baseName(c.path, true), c.windows) << c.path;
    EXPECT_EQ(App::baseName(c.path, false), c.posix) << c.path;
#ifdef _WIN32
    EXPECT_EQ(App::baseName(c.path), c.windows) << c.path;
#else
    EXPECT_EQ(App::baseName(c.path), c.posix) << c.path;
#endif
  }
}

#ifndef _WIN32
// A file whose name holds a backslash is one file on Linux: its row, a
// rejected path and the save answer all show the name whole.
TEST(AppBaseName, BackslashNamesShowWhole) {
  testing::TempDir dir;
  const std::string source =
      dir.Write("back\\slash.pem", testing::ReadFileBytes(testing::TestData("app/leaf.pem")));
  testing::FakeHost host;
  App app([] { return Instant::FromCivil({2026, 6, 1}); });
  app.startup(&host, {});

  auto added = app.AddFiles({source, dir / "no\\such.pem"});
  ASSERT_TRUE(added.ok());
  ASSERT_EQ(added->files.size(), 1u);
  EXPECT_EQ(added->files[0].name, "back\\slash.pem");
  ASSERT_EQ(added->rejected.size(), 1u);
  EXPECT_EQ(added->rejected[0].rfind("no\\such.pem: ", 0), 0u) << added->rejected[0];
  ASSERT_FALSE(added->analysis.certificates.empty());

  host.saveAnswer = dir / "copy\\of\\leaf.pem";
  auto saved = app.Convert(added->analysis.certificates[0].id, "pem-chain", "");
  ASSERT_TRUE(saved.ok()) << saved.error().Message();
  EXPECT_FALSE(saved->cancelled);
  EXPECT_EQ(saved->filename, "copy\\of\\leaf.pem");
  EXPECT_TRUE(testing::Exists(host.saveAnswer));
}
#endif

}  // namespace
}  // namespace olvanta::app
