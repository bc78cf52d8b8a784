// App keeps signature outcomes and descriptions from one command to the next
// (certs::AnalysisCache). Whatever the history, every answer must be the one a
// fresh App gives for the same files, and what is kept must go with the files.
#include <gtest/gtest.h>
#include <malloc.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/view.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OLVANTA_SANITIZED 1
#endif

namespace olvanta::app {
namespace {

using olvanta::testing::TestData;

const Instant kNow = Instant::FromCivil({2026, 6, 1});

// Files that share certificates, issuers and names, a PKCS#12 file that
// waits for its password, and dates on both sides of every threshold.
const std::vector<std::string> kFiles = {
    "chain/leaf.pem",
    "chain/intermediate.pem",
    "chain/root.pem",
    "chain/bundle-shuffled.pem",
    "chain/chain-key.pem",
    "chains-complex/generations-all.pem",
    "chains-complex/cross-all.pem",
    "chains-complex/renewed-old.pem",
    "chains-complex/renewed-new.pem",
    "chains-complex/loop-pair.pem",
    "validity/expires-10d.pem",
    "validity/expires-31d.pem",
    "validity/expired-400d.pem",
    "pkcs12/default.p12",
};
constexpr const char* kPfx = "pkcs12/default.p12";
constexpr const char* kPfxPassword = "test-pass";

// The answer's JSON with each file's identifier replaced by its position:
// identifiers are random, so two Apps give the same files other ones.
std::string Normalised(const View& v) {
  std::string json = ToJson(v);
  for (std::size_t i = 0; i < v.files.size(); ++i) {
    const std::string& id = v.files[i].id;
    const std::string to = "file#" + std::to_string(i);
    for (std::size_t at = json.find(id); at != std::string::npos; at = json.find(id, at))
      json.replace(at, id.size(), to);
  }
  return json;
}

// What the workspace holds: the files in order and the unlock attempts on
// each (true: the right password).
struct Loaded {
  std::string path;
  std::string id;
  bool unlocked = false;
  std::vector<bool> attempts;
};

View Fresh(const std::vector<Loaded>& loaded, int64_t days) {
  App app{[] { return kNow; }};
  std::vector<std::string> paths;
  for (const Loaded& l : loaded)
    paths.push_back(l.path);
  View v = app.SetExpiringSoonDays(days);
  if (!paths.empty()) {
    auto added = app.AddFiles(paths);
    EXPECT_TRUE(added.ok());
    v = *added;
  }
  for (std::size_t i = 0; i < loaded.size(); ++i)
    for (bool right : loaded[i].attempts)
      EXPECT_EQ(app.Unlock(v.files[i].id, right ? kPfxPassword : "not-the-password").ok(), right);
  return app.State();
}

// A seed, and what the App under test keeps (the window's way, or the
// command line's without descriptions): the answers are the same either way.
class CacheSequence : public ::testing::TestWithParam<std::tuple<unsigned, Descriptions>> {};

TEST_P(CacheSequence, EveryAnswerAsAFreshApp) {
  std::mt19937 rng(std::get<0>(GetParam()));
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  App app{[] { return kNow; }, {}, kMaxFiles, std::get<1>(GetParam())};
  std::vector<Loaded> loaded;
  int64_t days = 30;
  for (int step = 0; step < 40; ++step) {
    View v;
    std::string what;
    const std::size_t op = pick(100);
    if (op < 40 || loaded.empty()) {
      const std::string path = TestData(kFiles[pick(kFiles.size())]);
      what = "add " + path;
      auto r = app.AddFiles({path});
      ASSERT_TRUE(r.ok());
      v = *r;
      if (v.files.size() > loaded.size()) loaded.push_back({path, v.files.back().id, false, {}});
    } else if (op < 65) {
      const std::size_t i = pick(loaded.size());
      what = "remove " + loaded[i].path;
      v = app.RemoveFile(loaded[i].id);
      loaded.erase(loaded.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (op < 80) {
      // A waiting PKCS#12 file, with the right password or a wrong one.
      std::size_t i = loaded.size();
      for (std::size_t j = 0; j < loaded.size(); ++j)
        if (loaded[j].path == TestData(kPfx) && !loaded[j].unlocked) i = j;
      if (i == loaded.size()) continue;
      const bool right = pick(3) != 0;
      what = std::string("unlock ") + (right ? "right" : "wrong");
      auto r = app.Unlock(loaded[i].id, right ? kPfxPassword : "not-the-password");
      EXPECT_EQ(r.ok(), right);
      if (right) loaded[i].unlocked = true;
      loaded[i].attempts.push_back(right);
      v = app.State();
    } else if (op < 95) {
      days = static_cast<int64_t>(1 + pick(60));
      what = "threshold " + std::to_string(days);
      v = app.SetExpiringSoonDays(days);
    } else {
      what = "clear";
      v = app.Clear();
      loaded.clear();
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    ASSERT_EQ(Normalised(v), Normalised(Fresh(loaded, days)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, CacheSequence,
    ::testing::Combine(::testing::Range(1u, 9u),
                       ::testing::Values(Descriptions::kKept, Descriptions::kNotKept)),
    [](const auto& info) {
      const std::string seed = std::to_string(std::get<0>(info.param));
      return std::get<1>(info.param) == Descriptions::kKept ? seed : seed + "_WithoutDescriptions";
    });

// Adding and removing a file a thousand times leaves the heap where it was:
// the entries of a removed file go with the next answer.
TEST(CacheMemory, AddAndRemoveLeaveNothingBehind) {
#ifdef OLVANTA_SANITIZED
  GTEST_SKIP() << "heap figures are the sanitizer's";
#else
  App app{[] { return kNow; }};
  ASSERT_TRUE(app.AddFiles({TestData("chains-complex/cross-all.pem")}).ok());
  const std::string churn = TestData("chains-complex/generations-all.pem");
  auto cycle = [&] {
    auto v = app.AddFiles({churn});
    ASSERT_TRUE(v.ok());
    app.RemoveFile(v->files.back().id);
  };
  for (int i = 0; i < 20; ++i)
    cycle();
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 1000; ++i)
    cycle();
  malloc_trim(0);
  const std::size_t after = mallinfo2().uordblks;
  RecordProperty("heap_growth_bytes", static_cast<int>(after > before ? after - before : 0));
  EXPECT_LT(after, before + 64 * 1024) << "heap in use grew from " << before << " to " << after;
#endif
}

}  // namespace
}  // namespace olvanta::app
