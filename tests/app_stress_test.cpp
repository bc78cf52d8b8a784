// App under many threads at once, as the shell calls it (every call from the
// page on a thread of its own): AddFiles, OpenFiles, Unlock, RemoveFile,
// Clear, SetExpiringSoonDays, State, Convert and ExportReport overlap, partly
// through the JSON bridge, while the fake host's dialogs sometimes block
// until a releaser thread lets them go (a save dialog blocks with the lock
// held, as the real one does). Every answer must be a consistent state, and
// every file saved must be complete. scripts/test-tsan.sh runs this test
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/bridge.h"
#include "certs/json/json.h"
#include "certs/read/read.h"
#include "fake_host.h"
#include "robustness_support.h"
#include "test_support.h"

namespace olvanta::robustness {
namespace {

using app::App;
using app::View;
using olvanta::testing::TestData;

// The App gets this fixed instant as its clock, so what it works out from the current time does
// not depend on the day the test runs.
const Instant kNow = Instant::FromCivil({2026, 6, 1});

// Holds dialogs until the releaser lets them go, one per release.
class Gate {
 public:
  // Counts the call, then sleeps until a release is there or the gate is stopped for good. One
  // caller uses up one release: with releases_ at 1 and two threads waiting, the first to take the
  // mutex lowers it to 0 and the other sleeps on. After ReleaseAll nothing is used up and callers
  // pass straight through.
  void Block() {
    std::unique_lock<std::mutex> lock(mu_);
    blocked_.fetch_add(1);
    cv_.wait(lock, [&] { return stopped_ || releases_ > 0; });
    if (!stopped_) --releases_;
  }
  // Releases are saved up: one given while nobody waits stays in releases_ and lets a later
  // Block() through at once.
  void ReleaseOne() {
    std::lock_guard<std::mutex> lock(mu_);
    ++releases_;
    cv_.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    cv_.notify_all();
  }
  // The total of Block() calls so far, not the number waiting now. The counter is atomic so that
  // it can be read without mu_.
  int Blocked() const { return blocked_.load(); }

 private:
  std::atomic<int> blocked_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  int releases_ = 0;
  bool stopped_ = false;
};

// Dialogs that answer at once, or block at `gate`: the open dialog chooses
// some of `openable`, the save dialog a new name in `out` (now and then one
// chosen before, which the save must refuse); some are cancelled or fail.
void UseBlockingDialogs(testing::FakeHost& host, Gate& gate, const TempDir& out,
                        std::vector<std::string> openable) {
  // gate is captured by reference and must outlive the host. The tests on n run in order, so 21
  // first blocks and then fails. With three openable paths an even n chooses entries 0 and 2, an
  // odd n entry 1.
  host.onOpen = [&gate, openable = std::move(openable)](const app::OpenDialogOptions&,
                                                        int n) -> Result<std::vector<std::string>> {
    if (n % 3 == 0) gate.Block();
    if (n % 7 == 0) return Error("The dialog failed");
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < openable.size(); ++i)
      if ((n + i) % 2 == 0) chosen.push_back(openable[i]);
    return chosen;
  };
  // Order matters here too: 20 blocks and is then cancelled, and 55 is cancelled before the test
  // for multiples of 11 is reached. 6 and 12 both put "again-" before the default name, so they
  // can collide, while 7 gives a name that starts with "7-".
  host.onSave = [&gate, &out](const app::SaveDialogOptions& o, int n) -> Result<std::string> {
    if (n % 4 == 0) gate.Block();
    if (n % 5 == 0) return std::string();  // cancelled
    if (n % 11 == 0) return Error("The dialog failed");
    const std::string name =
        n % 6 == 0 ? "again-" + o.defaultFilename : std::to_string(n) + "-" + o.defaultFilename;
    return out / name;
  };
}

// What every View must satisfy, whatever ran before.
void CheckView(const View& v) {
  // An ASSERT that fails here returns from CheckView alone and the caller goes on. The worker loop
  // notices it through HasFatalFailure before its next step.
  ASSERT_LE(v.files.size(), app::kMaxFiles);
  std::set<std::string> ids;
  for (const auto& f : v.files) {
    ASSERT_EQ(f.id.size(), 24u);
    ASSERT_TRUE(ids.insert(f.id).second) << "duplicate id";
    ASSERT_TRUE(f.state.Text() == "ready" || f.state.Text() == "password" ||
                f.state.Text() == "error")
        << f.state.Text();
    if (f.state.Text() == "ready") {
      ASSERT_GT(f.certificates + f.keys, 0);
    } else {
      ASSERT_EQ(f.certificates + f.keys, 0);
    }
    if (f.state.Text() == "error") {
      ASSERT_FALSE(f.error.empty());
    }
  }
  // The analysis must match the file list it is returned with: one entry for each file, and counts
  // that add up to the number of findings.
  ASSERT_EQ(v.analysis.files.size(), v.files.size());
  int64_t counted = 0;
  for (const auto& [sev, n] : v.analysis.counts)
    counted += n;
  ASSERT_EQ(counted, static_cast<int64_t>(v.analysis.findings.size()));
  // The limits must hold even though the workers also ask for 0 and for 366 to 399 days.
  ASSERT_GE(v.expiringSoonDays, 1);
  ASSERT_LE(v.expiringSoonDays, 365);
}

// Copies the test files into one flat directory and lists their paths. The test picks entries by
// index, so the order of the array matters: 0 is leaf.pem, 5 default.p12 and 8 p256-chain.pem.
struct Fixtures {
  explicit Fixtures(const TempDir& dir) {
    const char* files[] = {
        "chain/leaf.pem",          "chain/intermediate.pem", "chain/root.pem",
        "chain/leaf.key",          "chain/chain-key.pem",    "pkcs12/default.p12",
        "pkcs12/empty-pass.p12",   "pkcs12/corrupt-mac.p12", "ec/p256-chain.pem",
        "ec/p256-leaf-sec1.key",   "app/junk.crt",           "app/empty.pem",
        "ed25519/ed25519-leaf.pem"};
    for (const char* f : files) {
      const std::string to = dir / std::filesystem::path(f).filename().string();
      // Just the file name is kept, so two sources with the same name in different folders would
      // collide, and copy_file throws when the target exists.
      std::filesystem::copy_file(TestData(f), to);
      paths.push_back(to);
    }
    // The last two paths are not created here, so AddFiles is also given files that do not exist.
    paths.push_back(dir / "missing.pem");
    paths.push_back(dir / "notes.txt");
  }
  std::vector<std::string> paths;
};

TEST(AppStress, OverlappingCommands) {
  // Declared before the host and so destroyed after it, because the save dialog keeps a reference
  // to out.
  TempDir in, out;
  Fixtures fixtures(in);
  Gate gate;
  testing::FakeHost host;
  UseBlockingDialogs(host, gate, out, {fixtures.paths[0], fixtures.paths[5], fixtures.paths[8]});
  App a{[] { return kNow; }};
  a.startup(&host, {fixtures.paths[1], fixtures.paths[2]});

  std::atomic<bool> done{false};
  // Without this thread a blocked dialog could wait for ever and the joins below would not return.
  std::thread releaser([&] {
    while (!done.load()) {
      gate.ReleaseOne();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  constexpr int kThreads = 8;
  constexpr int kSteps = 60;
  std::atomic<int> saved{0}, refused{0}, failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(1234 + t);
      auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
      // A fatal failure in one thread is seen by the others here, so they stop early and can still
      // be joined.
      for (int step = 0; step < kSteps && !::testing::Test::HasFatalFailure(); ++step) {
        const View state = a.State();
        CheckView(state);
        // The ids come from a snapshot. Another thread may have removed the file before the id is
        // used, so Unlock and Convert are allowed to fail.
        std::string fileId = state.files.empty() ? "000000000000000000000000"
                                                 : state.files[pick(state.files.size())].id;
        std::string certId =
            state.analysis.certificates.empty()
                ? "none"
                : state.analysis.certificates[pick(state.analysis.certificates.size())].id;
        switch (pick(12)) {
          case 0:
          case 1: {
            std::vector<std::string> paths;
            for (int i = 0, n = 1 + static_cast<int>(pick(4)); i < n; ++i)
              paths.push_back(fixtures.paths[pick(fixtures.paths.size())]);
            auto v = a.AddFiles(paths);
            ASSERT_TRUE(v.ok()) << v.error().Message();
            CheckView(*v);
            break;
          }
          case 2: {
            auto v = a.OpenFiles();
            if (v.ok()) CheckView(*v);
            break;
          }
          case 3: {
            auto v = a.Unlock(fileId, pick(2) ? "test-pass" : "wrong password");
            if (v.ok()) CheckView(*v);
            break;
          }
          case 4:
            CheckView(a.RemoveFile(fileId));
            break;
          case 5:
            if (pick(4) == 0)
              CheckView(a.Clear());
            else
              CheckView(a.SetExpiringSoonDays(static_cast<int64_t>(pick(400))));
            break;
          case 6:
          case 7:
          case 8: {
            static const char* kTargets[] = {"pem-chain", "der",     "p7b",
                                             "pfx",       "key-pem", "pem-chain-key"};
            auto r = a.Convert(certId, kTargets[pick(6)], "a long password");
            // saved is compared with the number of files in out at the end, so a save that went
            // through has to be counted and a cancelled one must not be.
            if (r.ok() && !r->cancelled) ++saved;
            if (!r.ok() && r.error().Message().starts_with("A file with this name")) ++refused;
            break;
          }
          case 9:
          case 10: {
            auto r = a.ExportReport(pick(2) ? "json" : "html");
            if (r.ok() && !r->cancelled) ++saved;
            if (!r.ok() && r.error().Message().starts_with("A file with this name")) ++refused;
            break;
          }
          case 11: {
            // Through the bridge, as the page calls.
            static const char* kCalls[][2] = {{"State", "[]"},
                                              {"SetExpiringSoonDays", "[45]"},
                                              {"ExportReport", "[\"json\"]"},
                                              {"RemoveFile", "[\"nope\"]"},
                                              {"Unlock", "[1, 2]"}};
            const auto& c = kCalls[pick(5)];
            auto r = app::DispatchText(a, c[0], c[1]);
            if (r.ok()) {
              auto j = json::Value::Parse(*r);
              ASSERT_TRUE(j.ok() && j->IsObject());
              // The bridge answers in JSON text, so a finished save is recognised by a cancelled
              // member that is present and false.
              const json::Value* cancelled = j->Find("cancelled");
              if (cancelled && cancelled->IsBool() && !cancelled->AsBool()) ++saved;
            } else if (r.error().Message().empty()) {
              ++failures;
            } else if (r.error().Message().starts_with("A file with this name")) {
              ++refused;
            }
            break;
          }
        }
      }
    });
  }
  for (auto& th : threads)
    th.join();
  // Set after the workers are joined: stopping the releaser sooner could leave one of them blocked
  // in a dialog.
  done = true;
  releaser.join();
  gate.ReleaseAll();

  CheckView(a.State());
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(gate.Blocked(), 0);
  EXPECT_GT(saved.load(), 0);
  EXPECT_GT(refused.load(), 0);  // names chosen twice
  // Every saved file is complete: each reads back whole.
  int checked = 0;
  // Each entry in the directory is read and counted, so a partial or temporary file left behind
  // would fail to read back or make checked exceed saved.
  for (const auto& e : std::filesystem::directory_iterator(out.path())) {
    const std::string path = e.path().string();
    const std::string data = ReadAll(path);
    ASSERT_FALSE(data.empty()) << path;
    if (path.ends_with(".json")) {
      EXPECT_TRUE(json::Value::Parse(data).ok()) << path;
    } else if (path.ends_with(".html")) {
      EXPECT_TRUE(data.ends_with("</html>\n") || data.ends_with("</html>")) << path;
    } else {
      auto parsed = certs::Parse(AsBytes(data), "a long password");
      EXPECT_TRUE(parsed.ok()) << path << ": " << parsed.error().Message();
    }
    ++checked;
  }
  EXPECT_EQ(checked, saved.load());
}

}  // namespace
}  // namespace olvanta::robustness
