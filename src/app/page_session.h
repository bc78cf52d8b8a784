// The window's page session: every call of the page goes through it. It runs
// the commands of Dispatch under the same argument rules and errors, answers
// each view in the page form (the view with its three long lists cut to their
// first rows), keeps the last view it answered, and serves the rest of the
// lists from it in pieces (Rows, Certificate), so that the page parses and
// holds only what it draws.
//
// The page form is exactly the bytes of ToJson(View) with the analysis's
// certificates, chains and findings cut to their first kPageRows entries,
// followed by the members
//   "page": {"generation": G, "certificates": N, "chains": N, "findings": N,
//            "keyOwners": [{"certificateId": ID, "subjectName": NAME}, ...]}
//   "error": MESSAGE   (only when the command failed but still answers a view)
// where N are the whole lists' lengths (0 when the analysis is null) and
// keyOwners names, once each and in key order, every certificate a key of the
// analysis belongs to. G grows by one with every view answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/bridge.h"
#include "certs/base/result.h"
#include "certs/json/json.h"

namespace olvanta::app {

// The entries of each long list a view answer carries.
inline constexpr std::size_t kPageRows = 60;
// The most entries one Rows call answers.
inline constexpr int64_t kMaxRowsPerCall = 500;

// The methods the page calls besides kMethods, in a fixed order.
inline constexpr const char* kPageMethods[] = {"Certificate", "Rows"};

// The page form of `view` numbered `generation`, with the "error" member
// when `error` is not null.
std::string ToPageJson(const View& view, int64_t generation, const Error* error);

class PageSession {
 public:
  // `app` must outlive the session.
  explicit PageSession(App& app);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // Runs `method` with the JSON array `args` and answers its compact JSON:
  // - State, OpenFiles, AddFiles, Unlock, RemoveFile, Clear and
  //   SetExpiringSoonDays: the page form of the view (with "error" when the
  //   command failed but answers a view); an error alone where Dispatch
  //   answers one without a view;
  // - Convert and ExportReport: exactly Dispatch's answer;
  // - Rows [generation, list, start, count] (list "certificates", "chains"
  //   or "findings", start >= 0, count 1..kMaxRowsPerCall):
  //   {"generation": G, "list": L, "start": S, "rows": [...]}, the entries
  //   start .. min(start + count, N) - 1 of that list of the kept view
  //   ([] from N on), or "rows": null with the current G when `generation`
  //   is not the kept view's;
  // - Certificate [generation, certificateId]:
  //   {"generation": G, "index": I, "certificate": {...}}, its position in
  //   the certificates (-1 and null when none has that id), or with the
  //   current G, -1, null and "stale": true when `generation` is not the
  //   kept view's.
  // Arguments of the wrong number or type give "Invalid arguments for
  // <method>"; other names "Unknown method <method>". Every string of `args`
  // is wiped before the call returns (json::Value::Wipe).
  //
  // Safe to call from many threads at once. View commands are answered in
  // the order App ran them, each numbered and kept as it is answered; Rows
  // and Certificate wait for no command (neither the open dialog nor an
  // analysis), only for the short swap of the kept view.
  Result<std::string> Call(std::string_view method, json::Value args);

  // The generation of the kept view: 0 before the first view is answered.
  int64_t generation() const;

 private:
  struct Kept;

  Result<std::string> runView(std::string_view method, json::Value args);
  Result<std::string> openFiles();
  // Numbers `answer`, keeps its view and answers its page form. Requires
  // commandMu_.
  std::string answerView(ViewAnswer answer);
  std::shared_ptr<const Kept> kept() const;
  Result<std::string> rows(const json::Value& args) const;
  Result<std::string> certificate(const json::Value& args) const;

  App& app_;
  // Held by a view command from its call into App to its kept view's
  // update, so that views are numbered in the order App made them. The
  // open dialog runs without it.
  std::mutex commandMu_;
  mutable std::mutex keptMu_;
  std::shared_ptr<const Kept> kept_;  // guarded by keptMu_
};

}  // namespace olvanta::app
