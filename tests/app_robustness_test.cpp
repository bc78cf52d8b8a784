// The save commands of App under faults, through a fake host whose save
// dialog answers a chosen path: a full small file system, a read-only file
// system, a folder without write permission, the file-size limit, a source
// reached through links, an existing file, and several processes saving to
// one name at once. Each time the command answers the system's (or our)
// message, nothing existing changes, nothing partial is left, and the
// workspace is as before. Also: special files named like certificate files
// are refused when added instead of blocking the application.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "app/app.h"
#include "certs/json/json.h"
#include "certs/read/read.h"
#include "fake_host.h"
#include "robustness_support.h"
#include "test_support.h"

namespace olvanta::robustness {
namespace {

using app::App;
using olvanta::testing::TestData;

const Instant kNow = Instant::FromCivil({2026, 6, 1});
const std::string kSourceMessage =
    "Choose a different file name. Olvanta never overwrites a source file";
const std::string kExistsMessage =
    "A file with this name already exists. Choose a new file name; existing files are never "
    "replaced";

// A workspace of the leaf, its chain and its key, copied into `dir`.
struct Workspace {
  explicit Workspace(const TempDir& dir) {
    for (const char* f : {"leaf.pem", "intermediate.pem", "root.pem", "leaf.key"}) {
      const std::string to = dir / f;
      std::filesystem::copy_file(TestData(std::string("chain/") + f), to);
      paths.push_back(to);
    }
    app.startup(&host, {});
    auto v = app.AddFiles(paths);
    if (!v.ok() || v->files.size() != 4) std::abort();
    for (const auto& c : v->analysis.certificates)
      if (c.subjectName == "www.example.test") leafId = c.id;
  }
  // The workspace's files and their states, for before/after comparisons.
  std::string Files() {
    std::string s;
    for (const auto& f : app.State().files)
      s += f.name + ":" + std::string(f.state.Text()) + " ";
    return s;
  }
  // Runs one save command against `path`: "convert:<target>" or "report:<format>".
  std::string Save(const std::string& command, const std::string& path) {
    host.saveAnswer = path;
    Result<app::SaveResult> r = Error("");
    if (command.starts_with("convert:")) {
      r = app.Convert(leafId, command.substr(8), "a long password");
    } else {
      r = app.ExportReport(command.substr(7));
    }
    if (!r.ok()) return r.error().Message();
    return r->cancelled ? "cancelled" : "saved " + r->filename;
  }

  std::vector<std::string> paths;
  testing::FakeHost host;  // its save dialog answers the path of each Save
  App app{[] { return kNow; }};
  std::string leafId;
};

const char* const kCommands[] = {"convert:pem-chain", "convert:der",     "convert:p7b",
                                 "convert:pfx",       "convert:key-pem", "convert:pem-chain-key",
                                 "report:json",       "report:html"};

// Sources and existing files, for every command: refused with our message,
// the files untouched.
TEST(AppRobustness, NeverReplacesSourcesOrExistingFiles) {
  TempDir dir;
  Workspace w(dir);
  std::filesystem::create_symlink(dir / "leaf.pem", dir / "via-link.pem");
  std::filesystem::create_hard_link(dir / "leaf.key", dir / "via-hard.key");
  std::filesystem::create_directory_symlink(dir.path(), dir / "alias");
  ASSERT_TRUE(WriteText(dir / "existing.json", "existing"));
  const std::string leafBefore = ReadAll(dir / "leaf.pem");
  const std::string keyBefore = ReadAll(dir / "leaf.key");
  const std::string filesBefore = w.Files();

  for (const char* command : kCommands) {
    for (const std::string& target :
         {dir / "leaf.pem", dir / "via-link.pem", dir / "via-hard.key", dir / "alias/root.pem",
          dir / "alias/../alias/intermediate.pem"}) {
      EXPECT_EQ(w.Save(command, target), kSourceMessage) << command << " " << target;
    }
    EXPECT_EQ(w.Save(command, dir / "existing.json"), kExistsMessage) << command;
  }
  EXPECT_EQ(ReadAll(dir / "leaf.pem"), leafBefore);
  EXPECT_EQ(ReadAll(dir / "leaf.key"), keyBefore);
  EXPECT_EQ(ReadAll(dir / "existing.json"), "existing");
  EXPECT_EQ(Listing(dir.path()),
            "alias existing.json intermediate.pem leaf.key leaf.pem root.pem via-hard.key "
            "via-link.pem");
  EXPECT_EQ(w.Files(), filesBefore);
}

// Every command onto a full tmpfs, a read-only one and a locked folder, in a
// child with a private mount namespace: each answers the system's message
// and leaves nothing behind; the same commands then succeed elsewhere.
TEST(AppRobustness, FileSystemFaults) {
  TempDir dir;
  Workspace w(dir);
  const std::string full = dir / "full", ro = dir / "ro", locked = dir / "locked";
  for (const auto& d : {full, ro, locked})
    std::filesystem::create_directory(d);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);

  ChildResult r = InChild([&] {
    if (!EnterPrivateMounts() || !MountTmpfs(full, "size=4k,mode=0777") ||
        !MountTmpfs(ro, "size=4k", MS_RDONLY))
      ::_exit(kCannotSetUp);
    {
      // Full to the last page.
      std::ofstream filler(full + "/filler", std::ios::binary);
      const std::string page(4096, 'c');
      while (filler.write(page.data(), page.size())) {
      }
    }
    std::string out;
    for (const char* command : kCommands) {
      out += w.Save(command, full + "/out") + "\n";
      out += w.Save(command, ro + "/out") + "\n";
    }
    out += Listing(full) + "|" + Listing(ro) + "|" + w.Files() + "\n";
    // Root writes into any folder; give root up for the locked one.
    if (!DropRoot()) ::_exit(kCannotSetUp);
    for (const char* command : kCommands)
      out += w.Save(command, locked + "/out") + "\n";
    out += Listing(locked) + "|" + w.Files();
    return out;
  });
  if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no private mounts or privilege changes here";
  ASSERT_EQ(r.exitCode, 0) << r.output;

  std::string expected;
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    expected += "write " + full + "/out: No space left on device\n";
    expected += "open " + ro + "/out: Read-only file system\n";
  }
  expected += "filler||" + w.Files() + "\n";
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    expected += "open " + locked + "/out: Permission denied\n";
  expected += "|" + w.Files();
  EXPECT_EQ(r.output, expected);

  for (const char* command : kCommands) {
    const std::string name = std::string(command).substr(std::string(command).find(':') + 1);
    EXPECT_EQ(w.Save(command, dir / ("ok-" + name)), "saved ok-" + name) << command;
  }
}

// The file-size limit (with SIGXFSZ ignored, as the programs run): the
// write fails part-way and the partial file goes.
TEST(AppRobustness, FileSizeLimit) {
  TempDir dir;
  Workspace w(dir);
  ChildResult r = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {512, 512};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kCannotSetUp);
    std::string out;
    for (const char* command : {"convert:pem-chain", "convert:pfx", "report:html"})
      out += w.Save(command, dir / "big") + "\n";
    return out + Listing(dir.path());
  });
  if (r.exitCode == kCannotSetUp) GTEST_SKIP() << "no resource limits here";
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string m = "write " + dir / "big" + ": File too large\n";
  EXPECT_EQ(r.output, m + m + m + "intermediate.pem leaf.key leaf.pem root.pem");
}

// Several processes, each with its own App, save to one new name at the
// same moment: exactly one succeeds, the others are refused, and the file
// holds the winner's complete report.
TEST(AppRobustness, RacingProcessesSaveOneName) {
  TempDir dir;
  Workspace w(dir);
  constexpr int kWriters = 6;
  for (int round = 0; round < 8; ++round) {
    const std::string target = dir / ("report-" + std::to_string(round) + ".json");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kWriters; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 0) ::_exit(3);
        const std::string answer = w.Save("report:json", target);
        ::_exit(answer == "saved " + std::filesystem::path(target).filename().string() ? 0
                : answer == kExistsMessage                                             ? 1
                                                                                       : 2);
      }
      pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    int won = 0, refused = 0;
    for (pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      won += WEXITSTATUS(status) == 0;
      refused += WEXITSTATUS(status) == 1;
    }
    EXPECT_EQ(won, 1) << "round " << round;
    EXPECT_EQ(refused, kWriters - 1) << "round " << round;
    auto report = json::Value::Parse(ReadAll(target));
    ASSERT_TRUE(report.ok()) << "round " << round;
    EXPECT_EQ(report->Find("certificates")->AsArray().size(), 3u);
  }
}

// A named pipe and character devices named like certificate files. Opening a pipe for reading waits
// for a writer, so reading one would block AddFiles -- and with it every command, as AddFiles holds
// the application's lock. Each must be refused, or end in state "error", at once.
TEST(AppRobustness, SpecialFilesDoNotBlock) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.pem").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.crt");
  std::filesystem::create_symlink("/dev/tty", dir / "tty.cer");
  ChildResult r = InChild(
      [&] {
        App a{[] { return kNow; }};
        auto v = a.AddFiles({dir / "pipe.pem", dir / "zero.crt", dir / "tty.cer"});
        std::string out;
        if (!v.ok()) return v.error().Message();
        for (const auto& f : v->files)
          out += f.name + ":" + std::string(f.state.Text()) + " ";
        for (const auto& rej : v->rejected)
          out += "rejected " + rej + " ";
        return out;
      },
      20);
  EXPECT_EQ(r.signal, 0) << "AddFiles blocked (killed by signal " << r.signal << ")";
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output.find(":ready"), std::string::npos) << r.output;
}

// A pipe with a writer that never writes: a read from it waits for ever.
// Read as a regular file, it is refused on the opened descriptor before any
// read, as are a folder and a device; a regular file reads as usual.
TEST(AppRobustness, ReadRegularFileChecksTheOpenedDescriptor) {
  TempDir dir;
  const std::string fifo = dir / "held.pem";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string plain = dir / "plain.pem";
  { std::ofstream(plain) << "x"; }
  ChildResult r = InChild(
      [&] {
        const int writer = ::open(fifo.c_str(), O_RDWR);  // a writer is present from now on
        if (writer < 0) ::_exit(kCannotSetUp);
        std::string out;
        for (const std::string& path : {fifo, dir.path(), std::string("/dev/zero")}) {
          auto read = certs::ReadRegularFile(path);
          out += read.ok()                                   ? "read "
                 : read.error().Is(certs::ErrNotRegularFile) ? "refused "
                                                             : "error ";
        }
        auto read = certs::ReadRegularFile(plain);
        out += read.ok() && read->size() == 1 ? "plain" : "plain failed";
        return out;
      },
      20);
  EXPECT_EQ(r.signal, 0) << "the read waited (killed by signal " << r.signal << ")";
  EXPECT_EQ(r.output, "refused refused refused plain");
}

// The path of a certificate file is swapped back and forth with a pipe that
// a writer holds open, while AddFiles takes it in again and again. Whatever
// the moment of the swap, AddFiles answers at once: the file is loaded, or
// the path is rejected as not a readable file. (Checking the path and then
// reading whatever the open gave used to block here, with the lock held.)
TEST(AppRobustness, PathSwappedForAPipeNeverBlocks) {
  TempDir dir;
  const std::string target = dir / "flip.pem";
  const std::string other = dir / "other.pem";
  std::filesystem::copy_file(TestData("chain/leaf.pem"), target);
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ChildResult r = InChild(
      [&] {
        const int writer = ::open(other.c_str(), O_RDWR);
        if (writer < 0) ::_exit(kCannotSetUp);
        std::atomic<bool> stop{false};
        std::thread flipper([&] {
          while (!stop.load())
            if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) !=
                0)
              ::_exit(kCannotSetUp);
        });
        int loaded = 0, rejected = 0, odd = 0;
        App a{[] { return kNow; }};
        for (int i = 0; i < 400; ++i) {
          auto v = a.AddFiles({target});
          if (!v.ok()) {
            ++odd;
          } else if (v->files.size() == 1 && v->files[0].state == certs::FileState::kReady &&
                     v->rejected.empty()) {
            ++loaded;
          } else if (v->files.empty() &&
                     v->rejected == std::vector<std::string>{"flip.pem: not a readable file"}) {
            ++rejected;
          } else {
            ++odd;
          }
          a.Clear();
        }
        stop = true;
        flipper.join();
        return "odd " + std::to_string(odd) + " total " + std::to_string(loaded + rejected);
      },
      60);
  EXPECT_EQ(r.signal, 0) << "AddFiles blocked (killed by signal " << r.signal << ")";
  EXPECT_EQ(r.output, "odd 0 total 400");
}

}  // namespace
}  // namespace olvanta::robustness
