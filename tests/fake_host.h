// The host of the App tests: dialogs that answer what the test set, or what a
// hook of the test decides (which may block, to hold a command in its
// dialog). Header-only, as only the App tests include it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/host.h"
#include "certs/base/result.h"

namespace olvanta::testing {

class FakeHost : public app::Host {
 public:
  // A hook answers a dialog in place of the fixed answers below. It gets the
  // dialog's options and the number of this dialog among all dialogs shown
  // so far, open and save alike (from 0); it may be called on several
  // threads at once.
  using OpenHook =
      std::function<Result<std::vector<std::string>>(const app::OpenDialogOptions&, int call)>;
  using SaveHook = std::function<Result<std::string>(const app::SaveDialogOptions&, int call)>;

  Result<std::vector<std::string>> OpenMultipleFiles(const app::OpenDialogOptions& o) override {
    const int call = calls_.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(mu_);
      lastOpen = o;
      ++opens;
    }
    if (onOpen) return onOpen(o, call);
    if (openError) return Error(*openError);
    return openAnswer;
  }

  Result<std::string> SaveFile(const app::SaveDialogOptions& o) override {
    const int call = calls_.fetch_add(1);
    {
      std::lock_guard<std::mutex> lock(mu_);
      lastSave = o;
      ++saves;
    }
    if (onSave) return onSave(o, call);
    if (saveError) return Error(*saveError);
    return saveAnswer;
  }

  // Set these while no command runs. Without a hook, the open dialog answers
  // `openAnswer` (empty: cancelled) or fails with `openError`; the save dialog
  // answers `saveAnswer` (empty: cancelled) or fails with `saveError`.
  std::vector<std::string> openAnswer;
  std::optional<std::string> openError;
  std::string saveAnswer;
  std::optional<std::string> saveError;
  OpenHook onOpen;
  SaveHook onSave;

  // What the dialogs were shown with, and how often. Read these while no
  // command runs.
  app::OpenDialogOptions lastOpen;
  app::SaveDialogOptions lastSave;
  int opens = 0;
  int saves = 0;

 private:
  std::atomic<int> calls_{0};
  std::mutex mu_;  // guards the records when dialogs overlap
};

}  // namespace olvanta::testing
