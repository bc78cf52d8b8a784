// WriteNew: it refuses loaded sources under any spelling, never touches an
// existing file, removes what it wrote when writing fails, and lets exactly
// one of several racing writers create a name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>

#include "certs/convert/convert.h"
#include "output_test_util.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::Exists;
using olvanta::testing::ReadFileBytes;
using olvanta::testing::TempDir;
using olvanta::testing::WriteFileBytes;

const std::string kSourceMessage =
    "Choose a different file name. Olvanta never overwrites a source file";
const std::string kExistsMessage =
    "A file with this name already exists. Choose a new file name; existing files are never "
    "replaced";

const Bytes kOriginal = {'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'};
const Bytes kNew = {'n', 'e', 'w'};

// Runs the test body inside `dir` and returns to the previous folder after.
class InDir {
 public:
  explicit InDir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(WriteNew, CreatesTheFileWithOwnerOnlyPermissions) {
  TempDir dir;
  const mode_t oldMask = ::umask(022);
  const Status st = WriteNew(dir / "out.pem", kNew, {dir / "other.pem"});
  ::umask(oldMask);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(ReadFileBytes(dir / "out.pem"), kNew);
  struct stat info;
  ASSERT_EQ(::stat((dir / "out.pem").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_TRUE(WriteNew(dir / "empty.pem", {}, {}).ok());
  EXPECT_TRUE(ReadFileBytes(dir / "empty.pem").empty());
}

// The loaded source a.pem, named in other ways. None of them may be written,
// and the source keeps its bytes.
TEST(WriteNew, RefusesASourceUnderAnySpelling) {
  TempDir dir;
  const std::string source = dir / "a.pem";
  WriteFileBytes(source, kOriginal);
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink(source, dir / "link.pem");
  std::filesystem::create_hard_link(source, dir / "hard.pem");
  InDir here(dir.path());

  struct Case {
    std::string target;
    std::vector<std::string> sources;
  };
  const Case cases[] = {
      {source, {source}},
      {"a.pem", {source}},                               // relative against absolute
      {source, {"a.pem"}},                               // absolute against relative
      {"./a.pem", {source}},                             //
      {"sub/../a.pem", {source}},                        //
      {dir.path() + "//a.pem", {source}},                //
      {dir / "link.pem", {source}},                      // symbolic link to the source
      {dir / "hard.pem", {source}},                      // hard link to the source
      {"a.pem", {dir / "other.pem", dir / "link.pem"}},  // the source loaded through its link
  };
  for (const Case& c : cases) {
    const Status st = WriteNew(c.target, kNew, c.sources);
    ASSERT_FALSE(st.ok()) << c.target;
    EXPECT_EQ(st.error().Message(), kSourceMessage) << c.target;
  }
  EXPECT_EQ(ReadFileBytes(source), kOriginal);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pem"));
  EXPECT_EQ(std::filesystem::hard_link_count(source), 2u);

  // A loaded file that no longer exists (state "error") is still a source,
  // and nothing is created in its place.
  const Status gone = WriteNew(dir / "gone.pem", kNew, {dir / "gone.pem"});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().Message(), kSourceMessage);
  EXPECT_FALSE(Exists(dir / "gone.pem"));
}

// Whatever the existing entry is, it is refused and left as it was.
TEST(WriteNew, NeverTouchesAnExistingEntry) {
  TempDir dir;
  WriteFileBytes(dir / "file.pem", kOriginal);
  struct stat before;
  ASSERT_EQ(::stat((dir / "file.pem").c_str(), &before), 0);
  std::filesystem::create_directory(dir / "folder.pem");
  std::filesystem::create_symlink(dir / "file.pem", dir / "link.pem");
  std::filesystem::create_symlink(dir / "nowhere.pem", dir / "dangling.pem");

  for (const std::string name : {"file.pem", "folder.pem", "link.pem", "dangling.pem"}) {
    const Status st = WriteNew(dir / name, kNew, {dir / "source.pem"});
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_EQ(st.error().Message(), kExistsMessage) << name;
  }
  EXPECT_EQ(ReadFileBytes(dir / "file.pem"), kOriginal);
  struct stat after;
  ASSERT_EQ(::stat((dir / "file.pem").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // The dangling link was not followed to create its target.
  EXPECT_FALSE(Exists(dir / "nowhere.pem"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.pem"));
}

TEST(WriteNew, SystemErrorsAsTheSystemWordsThem) {
  TempDir dir;
  const std::string path = dir / "missing/out.pem";
  const Status st = WriteNew(path, kNew, {});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), "open " + path + ": No such file or directory");
  // The system would stop reading the name at the NUL and create a.pem.
  const std::string withNul = dir / std::string("a.pem\0.key", 10);
  const Status nul = WriteNew(withNul, kNew, {});
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().Message(), "open " + withNul + ": Invalid argument");
  EXPECT_FALSE(Exists(dir / "a.pem"));
}

// The file-size limit makes the write fail after the first bytes went out.
// The child reports the message; the file must be gone afterwards.
TEST(WriteNew, FailureHalfWayLeavesNoFile) {
  TempDir dir;
  const std::string path = dir / "big.pfx";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const Bytes data(1 << 20, 0x5a);
    const Status st = WriteNew(path, data, {});
    const std::string message = st.ok() ? "ok" : st.error().Message();
    if (::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    message.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(message, "write " + path + ": File too large");
  EXPECT_FALSE(Exists(path));
}

// Two threads create one name at the same moment, many times over.
TEST(WriteNew, RacingThreadsExactlyOneWins) {
  TempDir dir;
  for (int round = 0; round < 200; ++round) {
    const std::string path = dir / ("race-" + std::to_string(round));
    const Bytes data[2] = {Bytes(4096, 'a'), Bytes(4096, 'b')};
    Status results[2];
    std::latch start(2);
    std::thread writers[2];
    for (int i = 0; i < 2; ++i) {
      writers[i] = std::thread([&, i] {
        start.arrive_and_wait();
        results[i] = WriteNew(path, data[i], {});
      });
    }
    for (auto& t : writers)
      t.join();
    ASSERT_NE(results[0].ok(), results[1].ok()) << "round " << round;
    const int winner = results[0].ok() ? 0 : 1;
    EXPECT_EQ(results[1 - winner].error().Message(), kExistsMessage);
    EXPECT_EQ(ReadFileBytes(path), data[winner]);
  }
}

// Separate processes, released together through a pipe.
TEST(WriteNew, RacingProcessesExactlyOneWins) {
  TempDir dir;
  constexpr int kWriters = 4;
  for (int round = 0; round < 20; ++round) {
    const std::string path = dir / ("race-" + std::to_string(round));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pids[kWriters];
    for (int i = 0; i < kWriters; ++i) {
      pids[i] = ::fork();
      ASSERT_GE(pids[i], 0);
      if (pids[i] == 0) {
        ::close(go[1]);
        char c;
        if (::read(go[0], &c, 1) != 0) ::_exit(3);  // EOF once the parent closes
        const Status st = WriteNew(path, Bytes(8192, static_cast<std::uint8_t>('0' + i)), {});
        if (st.ok()) ::_exit(0);
        ::_exit(st.error().Message() == kExistsMessage ? 1 : 2);
      }
    }
    ::close(go[0]);
    ::close(go[1]);
    int winners = 0, losers = 0, winner = -1;
    for (int i = 0; i < kWriters; ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(pids[i], &status, 0), pids[i]);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 0) {
        ++winners;
        winner = i;
      } else if (WEXITSTATUS(status) == 1) {
        ++losers;
      }
    }
    ASSERT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(losers, kWriters - 1);
    EXPECT_EQ(ReadFileBytes(path), Bytes(8192, static_cast<std::uint8_t>('0' + winner)));
  }
}

// The names in `dir`, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the file system of `dir` makes unnamed files (O_TMPFILE).
bool HasUnnamedFiles(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// In a child: limits the file size to 4 KiB and writes 1 MiB, at once
// (WriteNew) or `streamed` in pieces of 4 KiB (NewFile). With `crash`, the
// limit's signal kills the child part-way through the write (no core file);
// else the write fails and the child reports the message.
struct ChildWrite {
  bool killed = false;
  std::string message;
};
Status WriteMegabyte(const std::string& path, internal::TempFile kind, bool streamed) {
  const Bytes data(1 << 20, 0x5a);
  if (!streamed) return internal::WriteNew(path, data, {}, kind);
  auto file = NewFile::Create(path, {}, kind);
  if (!file.ok()) return file.error();
  for (std::size_t at = 0; at < data.size(); at += 4096)
    file->Write(ByteView(data).subspan(at, 4096));
  return file->Commit();
}
ChildWrite WriteOverLimitInChild(const std::string& path, internal::TempFile kind, bool crash,
                                 bool streamed = false) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const struct rlimit noCore = {0, 0};
    const struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(2);
    ::signal(SIGXFSZ, crash ? SIG_DFL : SIG_IGN);
    const Status st = WriteMegabyte(path, kind, streamed);
    const std::string message = st.ok() ? "ok" : st.error().Message();
    if (::write(pipeFds[1], message.data(), message.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildWrite out;
  char buf[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
    out.message.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return out;
  out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
  return out;
}

// Both ways of making the temporary file: unnamed where the file system has
// O_TMPFILE (the ordinary path), and the named fallback.
class WriteNewTemp : public ::testing::TestWithParam<internal::TempFile> {
 protected:
  bool Unnamed(const std::string& dir) const {
    return GetParam() == internal::TempFile::kUnnamedWherePossible && HasUnnamedFiles(dir);
  }
};

TEST_P(WriteNewTemp, LeavesOnlyTheNewFile) {
  TempDir dir;
  const mode_t oldMask = ::umask(022);
  const Status st = internal::WriteNew(dir / "out.pem", Bytes(100000, 'x'), {}, GetParam());
  ::umask(oldMask);
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(ReadFileBytes(dir / "out.pem"), Bytes(100000, 'x'));
  struct stat info;
  ASSERT_EQ(::stat((dir / "out.pem").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_nlink, 1u);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.pem"});
  // A relative name is written in the current folder.
  InDir here(dir.path());
  ASSERT_TRUE(internal::WriteNew("relative.key", kNew, {}, GetParam()).ok());
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.pem", "relative.key"}));
}

TEST_P(WriteNewTemp, NeverReplacesAnEntry) {
  TempDir dir;
  WriteFileBytes(dir / "file.pem", kOriginal);
  std::filesystem::create_symlink(dir / "nowhere.pem", dir / "dangling.pem");
  for (const std::string name : {"file.pem", "dangling.pem"}) {
    const Status st = internal::WriteNew(dir / name, kNew, {}, GetParam());
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_EQ(st.error().Message(), kExistsMessage) << name;
  }
  EXPECT_EQ(ReadFileBytes(dir / "file.pem"), kOriginal);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"dangling.pem", "file.pem"}));
}

TEST_P(WriteNewTemp, FailedWriteLeavesNothing) {
  for (const bool streamed : {false, true}) {
    TempDir dir;
    const ChildWrite r = WriteOverLimitInChild(dir / "big.pfx", GetParam(), false, streamed);
    ASSERT_FALSE(r.killed);
    EXPECT_EQ(r.message, "write " + (dir / "big.pfx") + ": File too large") << streamed;
    EXPECT_TRUE(Entries(dir.path()).empty()) << streamed;
  }
}

// The process dies in the middle of writing. The final name never held a
// partial file, so it does not exist, and the next save of that name works.
// An unnamed file leaves nothing at all; the named fallback can leave its
// hidden temporary behind, never the final name.
TEST_P(WriteNewTemp, CrashMidWriteLeavesNoFinalName) {
  for (const bool streamed : {false, true}) {
    TempDir dir;
    const std::string path = dir / "out.pfx";
    const ChildWrite r = WriteOverLimitInChild(path, GetParam(), true, streamed);
    ASSERT_TRUE(r.killed) << r.message;
    EXPECT_FALSE(Exists(path));
    const std::vector<std::string> left = Entries(dir.path());
    if (Unnamed(dir.path())) {
      EXPECT_TRUE(left.empty());
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].rfind(".olvanta-", 0), 0u) << left[0];
    }
    ASSERT_TRUE(internal::WriteNew(path, kNew, {}, GetParam()).ok());
    EXPECT_EQ(ReadFileBytes(path), kNew);
  }
}

// A file made piece by piece: pieces below, at and above the writer's 64 KiB
// and empty ones give exactly their concatenation, and the final name exists
// only after Commit (before it, at most the hidden temporary of the named
// fallback does).
TEST_P(WriteNewTemp, StreamedFileIsNamedOnlyWhenComplete) {
  TempDir dir;
  const std::string path = dir / "report.json";
  auto file = NewFile::Create(path, {dir / "source.pem"}, GetParam());
  ASSERT_TRUE(file.ok()) << file.error().Message();
  Bytes expected;
  std::uint8_t next = 0;
  for (const std::size_t size : {0, 1, 65535, 1, 65536, 0, 200000, 7, 65530, 10}) {
    Bytes piece(size);
    for (std::uint8_t& b : piece)
      b = next++;
    EXPECT_TRUE(file->Write(piece));
    expected.insert(expected.end(), piece.begin(), piece.end());
    EXPECT_FALSE(Exists(path));
  }
  EXPECT_TRUE(file->Write(std::string_view("text")));
  expected.insert(expected.end(), {'t', 'e', 'x', 't'});
  const std::vector<std::string> before = Entries(dir.path());
  if (Unnamed(dir.path())) {
    EXPECT_TRUE(before.empty());
  } else {
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].rfind(".olvanta-", 0), 0u) << before[0];
  }
  const Status st = file->Commit();
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"report.json"});
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777 & ~0600, 0u);
  // Completed once: nothing more goes in.
  EXPECT_FALSE(file->Write(kNew));
  EXPECT_FALSE(file->Commit().ok());
  EXPECT_EQ(ReadFileBytes(path), expected);
}

// A file given up before Commit (a failed report, a cancelled save) leaves
// nothing; one whose name was taken meanwhile replaces nothing and goes too.
TEST_P(WriteNewTemp, UncommittedFileLeavesNothing) {
  TempDir dir;
  const std::string path = dir / "report.html";
  {
    auto file = NewFile::Create(path, {}, GetParam());
    ASSERT_TRUE(file.ok()) << file.error().Message();
    EXPECT_TRUE(file->Write(Bytes(300000, 'a')));
  }
  EXPECT_TRUE(Entries(dir.path()).empty());

  auto file = NewFile::Create(path, {}, GetParam());
  ASSERT_TRUE(file.ok()) << file.error().Message();
  EXPECT_TRUE(file->Write(Bytes(300000, 'b')));
  WriteFileBytes(path, kOriginal);  // another program takes the name
  const Status st = file->Commit();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().Message(), kExistsMessage);
  EXPECT_EQ(ReadFileBytes(path), kOriginal);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"report.html"});
}

// Create refuses what WriteNew refuses, before anything is made.
TEST_P(WriteNewTemp, CreateRefusesAsWriteNewDoes) {
  TempDir dir;
  WriteFileBytes(dir / "source.pem", kOriginal);
  WriteFileBytes(dir / "taken.json", kOriginal);
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir / "source.pem", kSourceMessage},
      {dir / "taken.json", kExistsMessage},
      {dir / "missing/r.json", "open " + (dir / "missing/r.json") + ": No such file or directory"},
      {dir / "source.pem/r.json", "open " + (dir / "source.pem/r.json") + ": Not a directory"},
  };
  for (const auto& c : cases) {
    auto file = NewFile::Create(c.path, {dir / "source.pem"}, GetParam());
    ASSERT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.error().Message(), c.message);
  }
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"source.pem", "taken.json"}));
  EXPECT_EQ(ReadFileBytes(dir / "source.pem"), kOriginal);
}

// While a large file is written, another thread watches the name: whenever
// it exists, it holds every byte.
TEST_P(WriteNewTemp, NameAppearsOnlyComplete) {
  TempDir dir;
  const std::string path = dir / "large.pem";
  const Bytes data(32 << 20, 'z');
  std::atomic<bool> done{false};
  std::atomic<int> partial{0}, seen{0};
  std::thread watcher([&] {
    while (!done.load()) {
      struct stat st;
      if (::stat(path.c_str(), &st) == 0) {
        ++seen;
        if (static_cast<std::size_t>(st.st_size) != data.size()) ++partial;
      }
    }
  });
  const Status st = internal::WriteNew(path, data, {}, GetParam());
  done = true;
  watcher.join();
  ASSERT_TRUE(st.ok()) << st.error().Message();
  EXPECT_EQ(partial.load(), 0) << "of " << seen.load() << " observations";
  EXPECT_EQ(std::filesystem::file_size(path), data.size());
}

INSTANTIATE_TEST_SUITE_P(WriteNew, WriteNewTemp,
                         ::testing::Values(internal::TempFile::kUnnamedWherePossible,
                                           internal::TempFile::kNamed),
                         [](const auto& info) {
                           return info.param == internal::TempFile::kNamed ? "NamedTemporary"
                                                                           : "Unnamed";
                         });

}  // namespace
}  // namespace olvanta::certs
