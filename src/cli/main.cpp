// olvanta-cli: the same App as the window, for scripts, CI and headless use.
// The save dialog is answered by --out; every check and message is the
// window's own. Everything printed passes through TerminalSafe.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "certs/base/bytes.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"
#include "cli/intake.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/text_report.h"

namespace {

using olvanta::Error;
using olvanta::Instant;
using olvanta::Result;
using olvanta::app::App;
using olvanta::cli::TerminalSafe;

constexpr int kExitOk = 0;
constexpr int kExitWarning = 1;
constexpr int kExitError = 2;
constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;
constexpr int kExitCannotWrite = 74;

constexpr const char* kUsage =
    "usage: olvanta-cli report  [--format json|html|text] [--color auto|always|never]\n"
    "                           [--at TIME] [--expiring-soon-days N] [--recursive]\n"
    "                           [--max-files N] [--password-file FILE] [--out PATH] FILE...\n"
    "       olvanta-cli convert --to TARGET [--cert ID] [--password-file FILE]\n"
    "                           [--new-password-file FILE] [--recursive] [--max-files N]\n"
    "                           --out PATH FILE...\n"
    "       olvanta-cli --help | --version\n"
    "\n"
    "report   analyse the files and write the JSON (default), HTML or text report to\n"
    "         standard output, or the JSON or HTML report to a new file with --out.\n"
    "convert  save a converted copy of one certificate: TARGET is pem-chain, der, p7b, pfx,\n"
    "         pem-chain-key, key-pem or pfx-compat. --cert takes a certificate identifier\n"
    "         or an unambiguous prefix of at least 8 hex digits; without it, the leaf of\n"
    "         the only chain.\n"
    "\n"
    "FILE is a certificate or key file (.cer .crt .pem .der .pfx .p12 .p7b .p7c .key) or a\n"
    "folder: the files with those extensions directly inside it, sorted by name.\n"
    "--recursive               also the files in the folders' subfolders (symbolic links\n"
    "                          to folders are not followed)\n"
    "--max-files N             take in at most N files (default: no limit; each file at most\n"
    "                          8 MiB)\n"
    "--format text             a summary for reading; --color auto (the default) colours it\n"
    "                          when standard output is a terminal and NO_COLOR is not set\n"
    "--password-file FILE      first line unlocks every PKCS#12 file waiting for a password\n"
    "                          (- for standard input); on a terminal, asked for without echo\n"
    "--new-password-file FILE  first line is the password of the new PFX file\n"
    "--at TIME                 evaluate at this RFC 3339 instant instead of now\n"
    "--expiring-soon-days N    threshold for expiring-soon warnings (1 to 365, default 30)\n"
    "\n"
    "Exit status:\n"
    "   0  report: verdict ok or info; convert: the copy was saved\n"
    "   1  report: verdict warning\n"
    "   2  report: verdict error; convert: nothing was saved\n"
    "  64  usage error\n"
    "  66  a named file or folder entry was not taken in (\"Skipped:\"); the report is\n"
    "      still written, convert writes nothing\n"
    "  74  the output cannot be written\n"
    "A higher status wins: 74 over 66, 66 over the verdict.\n";

enum class Colour { kAuto, kAlways, kNever };

struct Options {
  std::string command;
  std::string format = "json";
  Colour colour = Colour::kAuto;
  bool recursive = false;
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

// One line to standard error, made safe for a terminal.
void Say(const std::string& line) {
  std::cerr << TerminalSafe(line) << "\n";
}

int Usage(const std::string& message) {
  std::cerr << "olvanta-cli: " << TerminalSafe(message) << "\n" << kUsage;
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

// The first line of `file` ("-" for standard input) into `out`.
olvanta::Status ReadFirstLine(const std::string& file, Secret& out) {
  if (file == "-") {
    if (!olvanta::cli::ReadSecretLine(STDIN_FILENO, out.text))
      return Error("cannot read a password from standard input");
    return olvanta::Ok();
  }
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  const bool ok = fd >= 0 && olvanta::cli::ReadSecretLine(fd, out.text);
  if (fd >= 0) ::close(fd);
  if (!ok) return Error("cannot read the password file " + file);
  return olvanta::Ok();
}

int VerdictStatus(olvanta::certs::Severity verdict) {
  if (verdict == olvanta::certs::Severity::kError) return kExitError;
  if (verdict == olvanta::certs::Severity::kWarning) return kExitWarning;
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
      Say("olvanta-cli: " + read.error().Message());
      return;
    }
  } else if (!isatty(STDIN_FILENO)) {
    return;
  }
  std::vector<std::pair<std::string, std::string>> waiting;  // id, name
  for (const auto& f : v.files)
    if (f.state == olvanta::certs::FileState::kPassword) waiting.emplace_back(f.id, f.name);
  for (const auto& [id, name] : waiting) {
    Secret asked;
    if (!opt.passwordFile)
      olvanta::cli::PromptSecret(TerminalSafe("Password for " + name + ": "), asked.text);
    v = olvanta::app::View{};  // the answer below replaces it: not two analyses at once
    auto r = app.Unlock(id, opt.passwordFile ? shared.text : asked.text);
    if (!r.ok()) Say(name + ": " + r.error().Message());
    v = std::move(r).view();  // the state after the attempt, failed or not
  }
}

bool UseColour(const Options& opt) {
  if (opt.colour != Colour::kAuto) return opt.colour == Colour::kAlways;
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) && (noColour == nullptr || *noColour == '\0');
}

// Writes the report of `v`, the current state, and answers the exit status
// before the intake's. Either way the report is written as it is made.
int Report(App& app, OutHost& host, const Options& opt, const olvanta::app::View& v) {
  const olvanta::certs::Severity verdict = v.analysis.verdict;
  if (opt.out) {
    auto r = app.ExportReport(opt.format, v);
    if (!r.ok()) {
      Say("olvanta-cli: " + r.error().Message());
      return host.asked() ? kExitCannotWrite : kExitError;
    }
    Say("Saved " + r->filename);
    return VerdictStatus(verdict);
  }
  // Streamed: the report is written as it is made, never held whole.
  olvanta::cli::StreamOut out(stdout);
  auto write = [&out](std::string_view piece) { out.write(piece); };
  olvanta::Status made = olvanta::Ok();
  if (opt.format == "html") {
    made = olvanta::certs::StreamReportHTML(v.analysis, write);
  } else if (opt.format == "text") {
    olvanta::cli::WriteTextReport(v.analysis, UseColour(opt), write);
  } else {
    made = olvanta::certs::StreamReportJSON(v.analysis, write);
  }
  if (!made.ok()) {
    Say("olvanta-cli: " + made.error().Message());
    return kExitError;
  }
  // A short write (a full disk, a closed pipe) leaves the report cut off:
  // it must not pass for a report, whatever the verdict.
  if (!out.finish()) {
    Say("olvanta-cli: cannot write the report to standard output" +
        (out.errnoValue() ? std::string(": ") + std::strerror(out.errnoValue()) : std::string()));
    return kExitCannotWrite;
  }
  return VerdictStatus(verdict);
}

int ConvertCommand(App& app, OutHost& host, const Options& opt, const olvanta::app::View& v) {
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
      Say("olvanta-cli: no loaded certificate has the identifier " + *opt.cert);
      return kExitError;
    }
    if (matches.size() > 1) {
      Say("olvanta-cli: the identifier " + *opt.cert + " names several certificates:");
      for (const auto& m : matches)
        Say("  " + m);
      return kExitError;
    }
    id = matches.front();
  } else {
    if (analysis.chains.size() != 1) {
      Say(std::string("olvanta-cli: ") +
          (analysis.chains.empty() ? "no certificate is loaded"
                                   : "several chains are loaded; choose one with --cert:"));
      for (const auto& chain : analysis.chains)
        Say("  " + olvanta::certs::LeafId(analysis.certificates, chain) + "  " + chain.name);
      return kExitError;
    }
    id = olvanta::certs::LeafId(analysis.certificates, analysis.chains.front());
  }
  const bool pfx = *opt.target == "pfx" || *opt.target == "pfx-compat";
  Secret password;
  if (opt.newPasswordFile) {
    auto read = ReadFirstLine(*opt.newPasswordFile, password);
    if (!read.ok()) {
      Say("olvanta-cli: " + read.error().Message());
      return kExitUsage;
    }
  } else if (pfx && isatty(STDIN_FILENO)) {
    olvanta::cli::PromptSecret("New PFX password: ", password.text);
  }
  auto r = app.Convert(id, *opt.target, password.text);
  if (!r.ok()) {
    Say("olvanta-cli: " + r.error().Message());
    return host.asked() ? kExitCannotWrite : kExitError;
  }
  Say("Saved " + r->filename);
  return kExitOk;
}

// Ends the process once everything is written, without taking the
// workspace down piece by piece: at the workspace's limit that is half a
// million certificates and their analysis, a second or more of freeing for
// nothing. Only for a workspace without private keys, whose memory is wiped
// as it is freed, and never under the sanitizers, which check at exit.
void EndWithoutTeardown(int status, const olvanta::app::View& v) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (!v.analysis.keys.empty() || std::fflush(nullptr) != 0) return;
  std::_Exit(status);
#else
  (void)status;
  (void)v;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail (and the new file be removed),
  // not end the process half way.
  std::signal(SIGXFSZ, SIG_IGN);
  // The analysis allocates on every worker thread at once; each arena growing
  // 128 KiB at a time serialises the threads on the kernel's address-space
  // lock. Grown 32 MiB at a time (address space, not memory, until used), a
  // large workspace runs about 6 % faster at the same peak.
  mallopt(M_TOP_PAD, 32 << 20);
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
      if (v != "json" && v != "html" && v != "text")
        return Usage("--format takes json, html or text");
      opt.format = v;
    } else if (a == "--color" && value(v) && opt.command == "report") {
      if (v == "auto") {
        opt.colour = Colour::kAuto;
      } else if (v == "always") {
        opt.colour = Colour::kAlways;
      } else if (v == "never") {
        opt.colour = Colour::kNever;
      } else {
        return Usage("--color takes auto, always or never");
      }
    } else if (a == "--recursive" || a == "-r") {
      opt.recursive = true;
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
  if (opt.format == "text" && opt.out)
    return Usage("--format text writes to standard output only (use json or html with --out)");
  if (opt.passwordFile && opt.newPasswordFile && *opt.passwordFile == "-" &&
      *opt.newPasswordFile == "-")
    return Usage("only one password can come from standard input");

  App::Clock clock = Instant::Now;
  if (opt.at) {
    Instant at = *opt.at;
    clock = [at] { return at; };
  }
  // The workspace is analysed once, and once more per unlocked file: the
  // descriptions are not worth keeping between.
  App app(clock, {}, opt.maxFiles, olvanta::app::Descriptions::kNotKept);
  OutHost host(opt.out);
  app.startup(&host, {});
  if (opt.soonDays) app.SetExpiringSoonDays(*opt.soonDays);

  olvanta::cli::Inputs inputs = olvanta::cli::ExpandInputs(opt.files, opt.recursive);
  auto added = app.AddFiles(inputs.paths);
  if (!added.ok()) {
    Say("olvanta-cli: " + added.error().Message());
    return kExitError;
  }
  std::vector<std::string> skipped = std::move(inputs.skipped);
  skipped.insert(skipped.end(), added->rejected.begin(), added->rejected.end());
  for (const std::string& r : skipped)
    Say("Skipped: " + r);
  if (opt.command == "convert" && !skipped.empty()) {
    Say("olvanta-cli: nothing was written: " + std::to_string(skipped.size()) +
        (skipped.size() == 1 ? " input was" : " inputs were") + " not taken in");
    return kExitNoInput;
  }
  olvanta::app::View v = std::move(added).value();
  UnlockWaiting(app, opt, v);
  if (opt.command == "convert") return ConvertCommand(app, host, opt, v);
  int status = Report(app, host, opt, v);
  if (status != kExitCannotWrite && status != kExitUsage && !skipped.empty()) status = kExitNoInput;
  EndWithoutTeardown(status, v);
  return status;
}
