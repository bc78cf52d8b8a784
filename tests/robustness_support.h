// Helpers of the fault-injection tests: running a body in a child process
// (for resource limits, dropped privileges and private mounts that must not
// reach the test program), private mount namespaces with small or read-only
// file systems, and reading back what they left. Header-only.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "certs/base/bytes.h"
#include "test_process.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define OLVANTA_CHILD_LEAK_CHECK 1
#endif

namespace olvanta::robustness {

using testing::Exists;
using testing::kCannotSetUp;
using testing::WriteText;

// The tests' temporary folder, open to every user so that a child that
// dropped root can still look inside.
class TempDir : public testing::TempDir {
 public:
  TempDir() : testing::TempDir(Access::kEveryone) {}
};
// Exit status of a child whose body leaked (LeakSanitizer builds): _exit
// skips the check at exit, so the child runs it itself.
inline constexpr int kLeaked = 76;

struct ChildResult {
  int exitCode = -1;   // the child's exit status; -1 when it was killed
  int signal = 0;      // the signal that killed it
  std::string output;  // what the body returned
};

// Runs `body` in a forked child and returns its answer. The body's text
// travels back through a pipe; a body that cannot set up its environment
// calls _exit(kCannotSetUp). `timeoutSeconds` bounds the child (SIGALRM), so
// that a hang fails the test instead of stopping the suite.
inline ChildResult InChild(const std::function<std::string()>& body, unsigned timeoutSeconds = 60) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  std::fflush(nullptr);
  // LeakSanitizer cannot stop the threads a child was copied from (the
  // analysis workers): its check would wait for them forever, so a child of
  // a process with other threads skips it.
  [[maybe_unused]] const bool singleThreaded =
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator{}) == 1;
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(timeoutSeconds);
    std::string out = body();
#ifdef OLVANTA_CHILD_LEAK_CHECK
    if (singleThreaded && __lsan_do_recoverable_leak_check() != 0) ::_exit(kLeaked);
#endif
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) ::_exit(3);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult r;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    r.output.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// In a child: a private mount namespace, so that mounts made afterwards are
// seen by this process only (as root directly, otherwise inside a new user
// namespace where this user is root). False when the system refuses.
inline bool EnterPrivateMounts() {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteText("/proc/self/setgroups", "deny") ||
        !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  // Nothing mounted here may propagate back to the system's namespace.
  return ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
}

// In a child that entered private mounts: a tmpfs at `dir` with `options`
// ("size=16k", "ro").
inline bool MountTmpfs(const std::string& dir, const std::string& options,
                       unsigned long flags = 0) {
  return ::mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

// In a child: gives up root, so that file permissions apply (root passes
// every permission check). A no-op for other users.
inline bool DropRoot() {
  if (::geteuid() != 0) return true;
  const gid_t nogroup = 65534;
  const uid_t nobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(nogroup) == 0 && ::setuid(nobody) == 0;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The names in `dir`, sorted, joined by spaces.
inline std::string Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names)
    out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace olvanta::robustness
