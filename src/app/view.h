// The answers App gives the page: the View after every command and the
// SaveResult of the two save commands, with their compact JSON forms.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "certs/analysis/analysis.h"
#include "certs/base/error.h"
#include "certs/json/json.h"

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
  // What protects a PKCS#12 file that was read; absent for every other file.
  std::optional<certs::Pkcs12Protection> protection = std::nullopt;
};

// The complete state of the workspace.
struct View {
  std::vector<FileView> files;
  certs::Analysis analysis;
  int64_t expiringSoonDays = 30;
  std::vector<std::string> rejected;
};

// The answer of a command that changes the workspace and can fail too (a
// wrong password leaves its message as the file's reason): the view after
// the command, always, and the error when there is one. Read like a Result:
// ok() tells whether there is an error; the view is there either way.
class ViewAnswer {
 public:
  ViewAnswer(View view) : view_(std::move(view)) {}  // NOLINT: a view alone is a success
  ViewAnswer(View view, Error error) : view_(std::move(view)), error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  // The error; only when !ok().
  const Error& error() const { return *error_; }
  const View& view() const& { return view_; }
  View&& view() && { return std::move(view_); }
  const View& operator*() const { return view_; }
  const View* operator->() const { return &view_; }

 private:
  View view_;
  std::optional<Error> error_;
};

struct SaveResult {
  bool cancelled = false;
  std::string filename;
};

// Compact JSON under the rules of the JSON report.
std::string ToJson(const View& view);
std::string ToJson(const SaveResult& result);

// The members of ToJson's object (files, analysis, expiringSoonDays,
// rejected), written into the object open in `w`, with the analysis's lists
// certificates, chains and findings cut to their first `listLimit` entries.
// Answers whether the analysis was written (false: it is null, see ToJson).
bool WriteViewMembers(json::Writer& w, const View& view, std::size_t listLimit);

}  // namespace olvanta::app
