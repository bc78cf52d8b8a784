// App: the one backend object. It owns the workspace (the loaded files, the
// expiring-soon threshold, the clock) and answers every command with the
// complete state. All exported methods are safe to call from many threads at
// once: the mutex mu serialises them, and each holds it from entry to exit
// (OpenFiles shows its dialog without it).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/view.h"
#include "certs/analysis/cache.h"
#include "certs/analysis/pool.h"
#include "certs/base/result.h"
#include "certs/base/time.h"
#include "certs/read/parsed.h"

namespace olvanta::app {

// Loaded files at most in the window's workspace.
inline constexpr std::size_t kMaxFiles = 32;
// No bound on the number of loaded files (each file keeps its size limit).
inline constexpr std::size_t kUnlimitedFiles = static_cast<std::size_t>(-1);

// Whether App keeps each certificate's description from one analysis to the
// next (about 1.4 KB per loaded certificate). The window does, so that a
// threshold click describes nothing again; a program that analyses once or
// twice (olvanta-cli) does not. The signature checks are kept either way.
enum class Descriptions { kKept, kNotKept };

class App {
 public:
  using Clock = std::function<Instant()>;
  // Random bytes for identifiers; the system's source unless a test swaps it.
  using RandomSource = std::function<Result<Bytes>(std::size_t)>;

  // `maxFiles` bounds the loaded files; a file past it is rejected with the
  // limit message. `descriptions` says what the analyses keep (the answers
  // are the same either way).
  explicit App(Clock now = Instant::Now, RandomSource random = {}, std::size_t maxFiles = kMaxFiles,
               Descriptions descriptions = Descriptions::kKept);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The start-up hook: publishes the host (which must outlive App's use of
  // it), then takes in the files named on the command line (their answer is
  // discarded).
  void startup(Host* host, const std::vector<std::string>& args);

  // Exported commands. An error answer carries only its message to the page.
  Result<View> AddFiles(const std::vector<std::string>& paths);
  View State();
  // The view after the command, with the dialog's error (the view is then
  // the unchanged state) or the intake's.
  ViewAnswer OpenFiles();
  // The view after the attempt, with the error when the file is no longer
  // loaded, the password is empty, wrong (the file keeps waiting and shows
  // the message) or right for content that cannot be used (the file is then
  // in error). `password` is wiped before the call returns.
  ViewAnswer Unlock(const std::string& id, std::string password);
  View RemoveFile(const std::string& id);
  View Clear();
  View SetExpiringSoonDays(int64_t days);
  // `password` (pfx only) is wiped before the call returns.
  Result<SaveResult> Convert(const std::string& id, const std::string& target,
                             std::string password);
  // Analyses the workspace and saves its report ("json" or "html") through
  // the save dialog. The report is written into the new file as it is made,
  // never held whole (certs::NewFile: no partial file under the final name).
  Result<SaveResult> ExportReport(const std::string& format);
  // The same for the state `current`, a view this App answered and that is
  // still the state (nothing changed since): no analysis is made again. The
  // file holds the bytes ExportReport would write for that state.
  Result<SaveResult> ExportReport(const std::string& format, const View& current);

  // The default file-name base for a display name: "<>:\"/\\|?*" and C0
  // controls become "_", spaces and full stops are trimmed from both ends,
  // "" and "(empty name)" give "certificate", and the result is cut to at
  // most 60 bytes of UTF-8 without splitting a character.
  static std::string safeBase(std::string_view displayName);
  // The last element of a path, by this system's rule: on Windows "/" and
  // "\\" separate elements and a drive prefix ("C:") is no part of the name;
  // elsewhere only "/" separates, so "back\\slash.pem" is one name.
  static std::string baseName(std::string_view path);
  // The same by the Windows rule (`windows`) or the POSIX one, for tests.
  static std::string baseName(std::string_view path, bool windows);

 private:
  struct loadedFile;

  Result<std::string> newID();
  // The following require mu.
  View view(std::vector<std::string> rejected);
  certs::Set set();
  std::vector<std::string> sources();
  Result<View> addFilesLocked(const std::vector<std::string>& paths);
  Result<SaveResult> save(const Bytes& data, SaveDialogOptions options);
  Result<SaveResult> exportReport(const std::string& format, const certs::Analysis& analysis);

  Clock now_;
  RandomSource random_;
  std::size_t maxFiles_;
  std::atomic<Host*> host_{nullptr};
  std::mutex mu;
  std::vector<std::unique_ptr<loadedFile>> files_;  // guarded by mu
  int64_t soonDays_ = 30;                           // guarded by mu
  // What each analysis keeps for the next: bounded by the loaded files.
  certs::AnalysisCache cache_;  // guarded by mu
};

// The reason text for a failed read.
std::string readError(const Error& err);

}  // namespace olvanta::app
