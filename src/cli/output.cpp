/*
 * Gathers report text in a buffer and passes it to a C stream in large writes. Call finish last,
 * or the buffered tail never reaches the stream.
 */
#include "cli/output.h"

#include <cerrno>

namespace olvanta::cli {
namespace {
constexpr std::size_t kPiece = 64 * 1024;
}  // namespace

bool StreamOut::write(std::string_view text) {
  if (!ok_) return false;
  if (buffer_.size() + text.size() < kPiece) {
    buffer_.append(text);
    return true;
  }
  if (!drain()) return false;
  // Text of 64 KiB or more bypasses the buffer, which was drained first to keep the bytes in
  // order.
  if (text.size() >= kPiece) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
      ok_ = false;
      errno_ = errno;
    }
    return ok_;
  }
  buffer_.append(text);
  return true;
}

bool StreamOut::drain() {
  if (buffer_.empty() || !ok_) return ok_;
  errno = 0;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    ok_ = false;
    errno_ = errno;
  }
  buffer_.clear();
  return ok_;
}

bool StreamOut::finish() {
  if (!drain()) return false;
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    ok_ = false;
    errno_ = errno;
  }
  return ok_;
}

}  // namespace olvanta::cli
