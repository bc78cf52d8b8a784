// Buffered writing of one report to a stream in pieces, so that no command
// holds the whole text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace olvanta::cli {

// Writes to `file` in pieces of about 64 KiB. After the first failed write
// nothing more is written and ok() stays false; errnoValue() keeps the
// error of that write.
class StreamOut {
 public:
  explicit StreamOut(std::FILE* file) : file_(file) {}
  // Writes `text` (buffered); answers ok().
  bool write(std::string_view text);
  // Writes out the buffer and flushes the stream; answers ok().
  bool finish();
  bool ok() const { return ok_; }
  int errnoValue() const { return errno_; }

 private:
  bool drain();

  std::FILE* file_;
  std::string buffer_;
  bool ok_ = true;
  int errno_ = 0;
};

}  // namespace olvanta::cli
