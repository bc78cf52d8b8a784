// The answers App gives the page: the View after every command and the
// SaveResult of the two save commands, with their compact JSON forms.
#pragma once

#include <string>
#include <vector>

#include "certs/analysis/analysis.h"

namespace olvanta::app {

// One loaded file as the page sees it.
struct FileView {
  std::string id;
  std::string name;
  certs::FileState state;
  std::string error;
  certs::Format format;  // empty unless ready
  int64_t certificates = 0;
  int64_t keys = 0;
};

// The complete state of the workspace.
struct View {
  std::vector<FileView> files;
  certs::Analysis analysis;
  int64_t expiringSoonDays = 30;
  std::vector<std::string> rejected;
};

struct SaveResult {
  bool cancelled = false;
  std::string filename;
};

// Compact JSON under the rules of the JSON report.
std::string ToJson(const View& view);
std::string ToJson(const SaveResult& result);

}  // namespace olvanta::app
