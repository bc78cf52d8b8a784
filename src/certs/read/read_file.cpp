#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "certs/read/read.h"

namespace olvanta::certs {

const ErrorKind ErrFileAccessDenied{"ErrFileAccessDenied"};
const ErrorKind ErrFileReadFailed{"ErrFileReadFailed"};
const ErrorKind ErrNotRegularFile{"ErrNotRegularFile"};

namespace {

// Closes the descriptor on every path; a failure to close is ignored.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Error systemError(const char* op, const std::string& path, int err, int* sysErrno) {
  if (sysErrno != nullptr) *sysErrno = err;
  const ErrorKind* kind =
      (err == EACCES || err == EPERM) ? &ErrFileAccessDenied : &ErrFileReadFailed;
  return Error(std::string(op) + " " + path + ": " + std::generic_category().message(err), kind);
}

// Opens `path` read-only without waiting (O_NONBLOCK: a named pipe without a
// writer must not block the open).
Status openFile(Fd& f, const std::string& path, int* sysErrno) {
  do {
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (f.fd < 0 && errno == EINTR);
  if (f.fd < 0) return systemError("open", path, errno, sysErrno);
  return Ok();
}

Result<Bytes> readOpened(Fd& f, const std::string& path, int* sysErrno);

}  // namespace

Result<Bytes> ReadFile(const std::string& path, int* sysErrno) {
  if (sysErrno != nullptr) *sysErrno = 0;
  Fd f;
  OLV_RETURN_IF_ERROR(openFile(f, path, sysErrno));
  return readOpened(f, path, sysErrno);
}

Result<Bytes> ReadRegularFile(const std::string& path, int* sysErrno) {
  if (sysErrno != nullptr) *sysErrno = 0;
  Fd f;
  OLV_RETURN_IF_ERROR(openFile(f, path, sysErrno));
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return systemError("fstat", path, errno, sysErrno);
  if (!S_ISREG(st.st_mode)) return Error(path + ": not a regular file", &ErrNotRegularFile);
  return readOpened(f, path, sysErrno);
}

namespace {

Result<Bytes> readOpened(Fd& f, const std::string& path, int* sysErrno) {
  // Reads wait as usual again: only the open was not to wait.
  int flags = ::fcntl(f.fd, F_GETFL);
  if (flags >= 0) ::fcntl(f.fd, F_SETFL, flags & ~O_NONBLOCK);

  // The limiting reader: at most one byte beyond the limit is ever asked for.
  constexpr std::size_t kReadLimit = kMaxFileSize + 1;
  std::size_t initial = 64 * 1024;
  struct stat st;
  if (::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
    // Room for the whole file and one more byte, so that a file that has
    // not changed is read in one pass and its end is seen at once.
    initial = std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, kReadLimit);
  }
  Bytes out(std::max<std::size_t>(initial, 1));
  std::size_t total = 0;
  while (total < kReadLimit) {
    if (total == out.size()) out.resize(std::min(kReadLimit, out.size() * 2));
    ssize_t n = ::read(f.fd, out.data() + total, out.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno, sysErrno);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (total > kMaxFileSize) return FileTooLargeError();
  out.resize(total);
  return out;
}

}  // namespace

}  // namespace olvanta::certs
