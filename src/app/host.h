// What App needs from the program that hosts it: the file dialogs of its
// commands. The host is handed to App::startup; the GTK window and the command
// line each implement it. No toolkit type appears here, so App depends on no
// shell and a host for another platform can be added beside the GTK one.
#pragma once

#include <string>
#include <vector>

#include "certs/base/result.h"

namespace olvanta::app {

// One line of a file dialog's type list: the text shown and the patterns
// separated by ";" ("*.pem;*.crt").
struct FileFilter {
  std::string displayName;
  std::string pattern;
};

struct OpenDialogOptions {
  std::string title;
  std::string defaultDirectory;  // empty: the dialog's own choice
  std::string defaultFilename;
  std::vector<FileFilter> filters;
};

struct SaveDialogOptions {
  std::string title;
  std::string defaultDirectory;
  std::string defaultFilename;
  std::vector<FileFilter> filters;
};

// The host. Dialogs may be called from any thread; an implementation runs
// them where its toolkit needs them and waits.
class Host {
 public:
  virtual ~Host() = default;
  // The chosen paths in the dialog's order; empty when cancelled.
  virtual Result<std::vector<std::string>> OpenMultipleFiles(const OpenDialogOptions& options) = 0;
  // The chosen path; empty when cancelled.
  virtual Result<std::string> SaveFile(const SaveDialogOptions& options) = 0;
};

}  // namespace olvanta::app
