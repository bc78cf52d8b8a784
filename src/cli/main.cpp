// olvanta-cli: the same App as the window, for scripts, CI and headless use.
// The save dialog is answered by --out; every check, limit and message is the
// window's own.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "certs/base/bytes.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"

namespace {

using olvanta::Error;
using olvanta::Instant;
using olvanta::Result;
using olvanta::app::App;

constexpr int kExitOk = 0;
constexpr int kExitWarning = 1;
constexpr int kExitError = 2;
constexpr int kExitUsage = 64;
constexpr int kExitCannotWrite = 74;

constexpr const char* kUsage =
    "usage: olvanta-cli report  [--format json|html] [--at TIME] [--expiring-soon-days N]\n"
    "                           [--password-file FILE] [--out PATH] FILE...\n"
    "       olvanta-cli convert --to TARGET [--cert ID] [--password-file FILE]\n"
    "                           [--new-password-file FILE] --out PATH FILE...\n"
    "       olvanta-cli --help | --version\n"
    "\n"
    "report   analyse the files and write the JSON (default) or HTML report to standard\n"
    "         output, or to a new file with --out. Exit status 0 for a verdict of ok or\n"
    "         info, 1 for warning, 2 for error.\n"
    "convert  save a converted copy of one certificate: TARGET is pem-chain, der, p7b, pfx,\n"
    "         pem-chain-key or key-pem. --cert takes a certificate identifier or an\n"
    "         unambiguous prefix of at least 8 hex digits; without it, the leaf of the only\n"
    "         chain. Exit status 0 on success, 2 on failure.\n"
    "\n"
    "--password-file FILE      first line unlocks every PKCS#12 file waiting for a password\n"
    "                          (- for standard input); on a terminal, asked for without echo\n"
    "--new-password-file FILE  first line is the password of the new PFX file\n"
    "--at TIME                 evaluate at this RFC 3339 instant instead of now\n"
    "--expiring-soon-days N    threshold for expiring-soon warnings (1 to 365, default 30)\n"
    "--max-files N             take in at most N files (default: no limit; each file at most\n"
    "                          8 MiB)\n"
    "Exit status 64 for a usage error, 74 when the output cannot be written.\n";

struct Options {
  std::string command;
  std::string format = "json";
  std::optional<Instant> at;
  std::optional<int64_t> soonDays;
  std::optional<std::string> passwordFile;
  std::optional<std::string> newPasswordFile;
  std::optional<std::string> out;
  std::optional<std::string> target;
  std::optional<std::string> cert;
  std::size_t maxFiles = olvanta::app::kUnlimitedFiles;
  std::vector<std::string> files;
};

int Usage(const std::string& message) {
  std::cerr << "olvanta-cli: " << message << "\n" << kUsage;
  return kExitUsage;
}

// The save dialog of the window, answered by --out.
class OutHost : public olvanta::app::Host {
 public:
  explicit OutHost(std::optional<std::string> out) : out_(std::move(out)) {}
  Result<std::vector<std::string>> OpenMultipleFiles(
      const olvanta::app::OpenDialogOptions&) override {
    return std::vector<std::string>{};
  }
  Result<std::string> SaveFile(const olvanta::app::SaveDialogOptions&) override {
    asked_ = true;
    if (!out_) return Error("No output path given (--out)");
    return *out_;
  }
  // True once a save reached the dialog, so a later failure is a write failure.
  bool asked() const { return asked_; }

 private:
  std::optional<std::string> out_;
  bool asked_ = false;
};

// A password held for one command; wiped when it goes out of scope. It is
// handed on by copy (App wipes its own copy), never moved: a moved-from short
// string keeps its characters in place.
struct Secret {
  std::string text;
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { olvanta::SecureWipe(text); }
};

// Longest password line read.
constexpr std::size_t kMaxPasswordLine = 64 * 1024;

// Reads one line from `fd` into `out`, without its line end (LF or CR LF).
// Byte by byte, so that no stream buffer keeps a copy of it and nothing past
// the line is consumed; `out` grows by copying into a new buffer and wiping
// the old one.
bool ReadSecretLine(int fd, Secret& out) {
  olvanta::SecureWipe(out.text);
  out.text.reserve(128);
  char c = 0;
  while (true) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0 || c == '\n') break;
    if (out.text.size() >= kMaxPasswordLine) return false;
    if (out.text.size() == out.text.capacity()) {
      std::string bigger;
      bigger.reserve(out.text.capacity() * 2);
      bigger.append(out.text);
      out.text.swap(bigger);
      olvanta::SecureWipe(bigger);
    }
    out.text.push_back(c);
  }
  c = 0;
  if (!out.text.empty() && out.text.back() == '\r') out.text.pop_back();
  return true;
}

// The first line of `file` ("-" for standard input) into `out`.
olvanta::Status ReadFirstLine(const std::string& file, Secret& out) {
  if (file == "-") {
    if (!ReadSecretLine(STDIN_FILENO, out))
      return Error("cannot read a password from standard input");
    return olvanta::Ok();
  }
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  const bool ok = fd >= 0 && ReadSecretLine(fd, out);
  if (fd >= 0) ::close(fd);
  if (!ok) return Error("cannot read the password file " + file);
  return olvanta::Ok();
}

// Asks on the terminal without echo.
void Prompt(const std::string& question, Secret& out) {
  std::cerr << question << std::flush;
  termios old{};
  bool restore = tcgetattr(STDIN_FILENO, &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  if (!ReadSecretLine(STDIN_FILENO, out)) olvanta::SecureWipe(out.text);
  if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &old);
  std::cerr << "\n";
}

int VerdictStatus(const std::string& verdict) {
  if (verdict == "error") return kExitError;
  if (verdict == "warning") return kExitWarning;
  return kExitOk;
}

// Unlocks the files waiting for a password, from the password file or by
// asking on the terminal. `v` comes in as the answer of the intake and leaves
// as the current state: every command already answers the whole state, so
// the files are analysed once per change and not once more for reading it.
void UnlockWaiting(App& app, const Options& opt, olvanta::app::View& v) {
  Secret shared;
  if (opt.passwordFile) {
    auto read = ReadFirstLine(*opt.passwordFile, shared);
    if (!read.ok()) {
      std::cerr << "olvanta-cli: " << read.error().Message() << "\n";
      return;
    }
  } else if (!isatty(STDIN_FILENO)) {
    return;
  }
  const std::vector<olvanta::app::FileView> files = v.files;
  bool stale = false;  // a failed unlock answers no state but may change it
  for (const auto& f : files) {
    if (f.state != olvanta::certs::FileState::kPassword) continue;
    Secret asked;
    if (!opt.passwordFile) Prompt("Password for " + f.name + ": ", asked);
    auto r = app.Unlock(f.id, opt.passwordFile ? shared.text : asked.text);
    if (r.ok()) {
      v = std::move(r).value();
      stale = false;
    } else {
      std::cerr << f.name << ": " << r.error().Message() << "\n";
      stale = true;
    }
  }
  if (stale) v = app.State();
}

int Report(App& app, OutHost& ctx, const Options& opt, const olvanta::app::View& v) {
  if (opt.out) {
    auto r = app.ExportReport(opt.format);
    if (!r.ok()) {
      std::cerr << "olvanta-cli: " << r.error().Message() << "\n";
      return ctx.asked() ? kExitCannotWrite : kExitError;
    }
    std::cerr << "Saved " << r->filename << "\n";
  } else {
    auto text = opt.format == "html" ? olvanta::certs::ReportHTML(v.analysis)
                                     : olvanta::certs::ReportJSON(v.analysis);
    if (!text.ok()) {
      std::cerr << "olvanta-cli: " << text.error().Message() << "\n";
      return kExitError;
    }
    // A short write (a full disk, a closed pipe) leaves the report cut off:
    // it must not pass for a report, whatever the verdict.
    errno = 0;
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::cerr << "olvanta-cli: cannot write the report to standard output"
                << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
      return kExitCannotWrite;
    }
  }
  return VerdictStatus(std::string(v.analysis.verdict.Text()));
}

int ConvertCommand(App& app, OutHost& ctx, const Options& opt, const olvanta::app::View& v) {
  const auto& analysis = v.analysis;
  std::string id;
  if (opt.cert) {
    std::string want = *opt.cert;
    for (char& c : want)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool hex = !want.empty() && want.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex || want.size() < 8) return Usage("--cert needs at least 8 hexadecimal digits");
    std::vector<std::string> matches;
    for (const auto& c : analysis.certificates)
      if (c.id.compare(0, want.size(), want) == 0) matches.push_back(c.id);
    if (matches.empty()) {
      std::cerr << "olvanta-cli: no loaded certificate has the identifier " << *opt.cert << "\n";
      return kExitError;
    }
    if (matches.size() > 1) {
      std::cerr << "olvanta-cli: the identifier " << *opt.cert << " names several certificates:\n";
      for (const auto& m : matches)
        std::cerr << "  " << m << "\n";
      return kExitError;
    }
    id = matches.front();
  } else {
    if (analysis.chains.size() != 1) {
      std::cerr << "olvanta-cli: "
                << (analysis.chains.empty() ? "no certificate is loaded"
                                            : "several chains are loaded; choose one with --cert:")
                << "\n";
      for (const auto& chain : analysis.chains)
        std::cerr << "  " << chain.leafId << "  " << chain.name << "\n";
      return kExitError;
    }
    id = analysis.chains.front().leafId;
  }
  Secret password;
  if (opt.newPasswordFile) {
    auto read = ReadFirstLine(*opt.newPasswordFile, password);
    if (!read.ok()) {
      std::cerr << "olvanta-cli: " << read.error().Message() << "\n";
      return kExitUsage;
    }
  } else if (*opt.target == "pfx" && isatty(STDIN_FILENO)) {
    Prompt("New PFX password: ", password);
  }
  auto r = app.Convert(id, *opt.target, password.text);
  if (!r.ok()) {
    std::cerr << "olvanta-cli: " << r.error().Message() << "\n";
    return ctx.asked() ? kExitCannotWrite : kExitError;
  }
  std::cerr << "Saved " << r->filename << "\n";
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail (and the new file be removed),
  // not end the process half way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::cout << "olvanta-cli 1.0.1\n";
    return kExitOk;
  }
  Options opt;
  opt.command = args[0];
  if (opt.command != "report" && opt.command != "convert")
    return Usage("unknown command " + opt.command);
  bool onlyFiles = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyFiles || a.empty() || a[0] != '-' || a == "-") {
      opt.files.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyFiles = true;
      continue;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--format" && value(v) && opt.command == "report") {
      if (v != "json" && v != "html") return Usage("--format takes json or html");
      opt.format = v;
    } else if (a == "--at" && value(v)) {
      opt.at = Instant::ParseRfc3339(v);
      if (!opt.at) return Usage("--at takes an RFC 3339 time such as 2025-03-07T09:05:00Z");
    } else if (a == "--expiring-soon-days" && value(v)) {
      char* end = nullptr;
      long long n = std::strtoll(v.c_str(), &end, 10);
      if (v.empty() || *end || n < 1 || n > 365)
        return Usage("--expiring-soon-days takes a number from 1 to 365");
      opt.soonDays = n;
    } else if (a == "--max-files" && value(v)) {
      char* end = nullptr;
      errno = 0;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || v[0] < '0' || v[0] > '9' || *end || errno == ERANGE || n < 1)
        return Usage("--max-files takes a positive number");
      opt.maxFiles = static_cast<std::size_t>(n);
    } else if (a == "--password-file" && value(v)) {
      opt.passwordFile = v;
    } else if (a == "--new-password-file" && value(v) && opt.command == "convert") {
      opt.newPasswordFile = v;
    } else if (a == "--out" && value(v)) {
      // An empty path is how a save dialog says "cancelled".
      if (v.empty()) return Usage("--out needs a path");
      opt.out = v;
    } else if (a == "--to" && value(v) && opt.command == "convert") {
      opt.target = v;
    } else if (a == "--cert" && value(v) && opt.command == "convert") {
      opt.cert = v;
    } else {
      return Usage("unknown or incomplete option " + a);
    }
  }
  if (opt.files.empty()) return Usage("no files given");
  if (opt.command == "convert" && (!opt.target || !opt.out))
    return Usage("convert needs --to and --out");
  if (opt.passwordFile && opt.newPasswordFile && *opt.passwordFile == "-" &&
      *opt.newPasswordFile == "-")
    return Usage("only one password can come from standard input");

  App::Clock clock = Instant::Now;
  if (opt.at) {
    Instant at = *opt.at;
    clock = [at] { return at; };
  }
  App app(clock, {}, opt.maxFiles);
  OutHost ctx(opt.out);
  app.startup(&ctx, {});
  if (opt.soonDays) app.SetExpiringSoonDays(*opt.soonDays);
  auto added = app.AddFiles(opt.files);
  if (!added.ok()) {
    std::cerr << "olvanta-cli: " << added.error().Message() << "\n";
    return kExitError;
  }
  for (const std::string& r : added->rejected)
    std::cerr << "Skipped: " << r << "\n";
  olvanta::app::View v = std::move(added).value();
  UnlockWaiting(app, opt, v);
  return opt.command == "report" ? Report(app, ctx, opt, v) : ConvertCommand(app, ctx, opt, v);
}
