// What olvanta-cli writes to a terminal: text with every control and bidi
// character made visible, and the password prompt that never leaves the
// terminal without echo.
#pragma once

#include <string>
#include <string_view>

namespace olvanta::cli {

// `text` with nothing a terminal would act on: C0 controls and DEL as
// "\t", "\n", "\r" or "\xHH"; C1 controls (U+0080 to U+009F), the bidi
// controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and
// the line and paragraph separators (U+2028, U+2029) as "\uHHHH"; each byte
// that is not part of valid UTF-8 as "\xHH" (hex digits lower case).
// Everything else, the backslash included, is copied.
std::string TerminalSafe(std::string_view text);

// Shows `question` on standard error and reads one line from standard input
// (a terminal) with echo off into `out`, which is wiped first. The terminal's
// settings come back on every way out: the line read, a read error, and the
// signals that end or stop the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGTSTP, SIGTTIN, SIGTTOU); after SIGTSTP echo goes off again when the
// process continues. Answers false when no line could be read (`out` is then
// empty).
bool PromptSecret(std::string_view question, std::string& out);

// Reads one line from `fd` into `out` (wiped first), without its line end
// (LF or CR LF), byte by byte so that no stream buffer keeps a copy and
// nothing past the line is consumed; `out` grows by copying into a new
// buffer and wiping the old one. Answers false on a read error or a line
// longer than 64 KiB.
bool ReadSecretLine(int fd, std::string& out);

}  // namespace olvanta::cli
