/*
 * Makes text printable on a terminal and reads passwords from a descriptor or at a prompt.
 * PromptSecret saves the terminal settings, installs signal handlers, turns echo off, reads
 * through ReadSecretLine, then puts settings and handlers back. It shares the saved settings and
 * the echoOff flag with the handlers as globals, so only one prompt may run at a time.
 */
#include "cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "certs/base/bytes.h"
#include "certs/base/text.h"

namespace olvanta::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByte(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// Covers the C1 controls, the marks that change text direction, and the line and paragraph
// separators, which could reorder or break up a printed message.
bool invisible(int32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 ||
         cp == 0x2029;
}

// Longest password line read.
constexpr std::size_t kMaxPasswordLine = 64 * 1024;

// The prompt's terminal state, for the signal handlers: what to restore, and
// what to set again after a stop.
termios savedTermios{};
termios quietTermios{};
std::atomic<bool> echoOff{false};

constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

void onSignal(int sig);

// Pass null when reinstalling after a stop, so that the dispositions saved by the prompt are not
// replaced by these handlers.
void installHandlers(struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // Each handler blocks the whole set, so two of them cannot interleave their terminal changes.
  for (int s : kPromptSignals)
    sigaddset(&sa.sa_mask, s);
  sa.sa_flags = 0;  // no SA_RESTART: a read interrupted by SIGCONT is retried by the caller
  for (std::size_t i = 0; i < std::size(kPromptSignals); ++i)
    sigaction(kPromptSignals[i], &sa, previous ? &previous[i] : nullptr);
}

void onContinue(int) {
  if (echoOff.load()) tcsetattr(STDIN_FILENO, TCSANOW, &quietTermios);
}

// Restores the terminal, then lets the signal take its default effect. For a
// stop, the handler is back in place (and echo off again) once the process
// continues.
void onSignal(int sig) {
  const int saved = errno;
  if (echoOff.load()) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // A signal is blocked while its own handler runs, so raise would only leave it pending;
  // unblocking lets the default action happen at once.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  // Only a stop comes back here, after SIGCONT.
  installHandlers(nullptr);
  onContinue(sig);
  errno = saved;
}

}  // namespace

std::string TerminalSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        appendByte(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::size_t start = i;
    const int32_t cp = DecodeUtf8(s, i);
    if (cp < 0) {
      appendByte(out, c);
    } else if (invisible(cp)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(cp >> shift) & 0xF];
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

bool ReadSecretLine(int fd, std::string& out) {
  SecureWipe(out);
  out.reserve(128);
  char c = 0;
  while (true) {
    // Reads single bytes so that nothing after the newline is consumed from the descriptor.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || c == '\n') break;
    if (out.size() >= kMaxPasswordLine) return false;
    // Grown by hand because an ordinary reallocation would free the old block with the password
    // still in it; here the old block is wiped after the swap.
    if (out.size() == out.capacity()) {
      std::string bigger;
      bigger.reserve(out.capacity() * 2);
      bigger.append(out);
      out.swap(bigger);
      SecureWipe(bigger);
    }
    out.push_back(c);
  }
  c = 0;
  // Drops one carriage return, so a line ending in CR LF gives the same password as one ending in
  // LF.
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

bool PromptSecret(std::string_view question, std::string& out) {
  // Echo goes off, with the handlers in place, before the question shows.
  struct sigaction previous[std::size(kPromptSignals)];
  struct sigaction previousCont {};
  const bool terminal = tcgetattr(STDIN_FILENO, &savedTermios) == 0;
  if (terminal) {
    quietTermios = savedTermios;
    quietTermios.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    installHandlers(previous);
    struct sigaction cont {};
    cont.sa_handler = onContinue;
    sigemptyset(&cont.sa_mask);
    sigaction(SIGCONT, &cont, &previousCont);
    echoOff.store(true);
    // TCSAFLUSH also discards input typed before echo went off.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quietTermios);
  }
  std::fwrite(question.data(), 1, question.size(), stderr);
  std::fflush(stderr);
  const bool ok = ReadSecretLine(STDIN_FILENO, out);
  // A failed read can leave part of a line behind, so the caller gets an empty string instead.
  if (!ok) SecureWipe(out);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    echoOff.store(false);
    for (std::size_t i = 0; i < std::size(kPromptSignals); ++i)
      sigaction(kPromptSignals[i], &previous[i], nullptr);
    sigaction(SIGCONT, &previousCont, nullptr);
  }
  // The Enter key was not echoed, so the cursor is still on the question's line.
  std::fputs("\n", stderr);
  return ok;
}

}  // namespace olvanta::cli
