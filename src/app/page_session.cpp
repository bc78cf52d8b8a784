/*
 * Answers the page's calls and keeps the last view answered, so that requests for rows or a single
 * certificate are served from it without running App again. View commands run under commandMu_ and
 * end in answerView, which numbers the view, swaps it in under keptMu_ and writes its shortened
 * JSON. Rows and Certificate copy the kept pointer and compare the caller's generation with it
 * before reading. Where both locks are held, commandMu_ is taken first.
 */
#include "app/page_session.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "certs/report/report_json.h"

namespace olvanta::app {

// Not changed once it is published in kept_. A reader's shared pointer keeps its view alive even
// when a newer one replaces it meanwhile.
struct PageSession::Kept {
  View view;
  int64_t generation = 0;
  // Whether the analysis was written: when not, the page has no lists and
  // each is empty here too.
  bool written = false;
};

namespace {

bool IsViewMethod(std::string_view method) {
  return method == "State" || method == "OpenFiles" || method == "AddFiles" || method == "Unlock" ||
         method == "RemoveFile" || method == "Clear" || method == "SetExpiringSoonDays";
}

enum class List { kCertificates, kChains, kFindings };

bool ParseList(const json::Value& v, List& list) {
  if (!v.IsString()) return false;
  const std::string& s = v.AsString();
  if (s == "certificates")
    list = List::kCertificates;
  else if (s == "chains")
    list = List::kChains;
  else if (s == "findings")
    list = List::kFindings;
  else
    return false;
  return true;
}

std::size_t Length(const certs::Analysis& a, List list) {
  switch (list) {
    case List::kCertificates:
      return a.certificates.size();
    case List::kChains:
      return a.chains.size();
    case List::kFindings:
      return a.findings.size();
  }
  return 0;
}

void WriteEntry(json::Writer& w, const certs::Analysis& a, List list, std::size_t i) {
  switch (list) {
    case List::kCertificates:
      certs::WriteCertificate(w, a.certificates[i]);
      return;
    case List::kChains:
      certs::WriteChain(w, a.chains[i], a.certificates);
      return;
    case List::kFindings:
      certs::WriteFinding(w, a.findings[i]);
      return;
  }
}

// The "page" member of a view answer.
void WritePage(json::Writer& w, const certs::Analysis& a, int64_t generation, bool written) {
  w.Key("page");
  w.BeginObject();
  w.Key("generation");
  w.Int(generation);
  w.Key("certificates");
  w.Int(written ? static_cast<int64_t>(a.certificates.size()) : 0);
  w.Key("chains");
  w.Int(written ? static_cast<int64_t>(a.chains.size()) : 0);
  w.Key("findings");
  w.Int(written ? static_cast<int64_t>(a.findings.size()) : 0);
  w.Key("keyOwners");
  w.BeginArray();
  // The sets hold string views into the analysis, which outlives them here. Keys owned by b, a, b
  // give the owners b, a; a key without an owner is passed over.
  if (written && !a.keys.empty()) {
    // The owners in key order, each once; one pass over the certificates.
    std::vector<std::string_view> owners;
    std::unordered_set<std::string_view> seen;
    for (const certs::Key& k : a.keys)
      if (!k.certificateId.empty() && seen.insert(k.certificateId).second)
        owners.push_back(k.certificateId);
    std::unordered_map<std::string_view, const certs::CertificateInfo*> byId;
    for (const certs::CertificateInfo& c : a.certificates)
      if (seen.count(c.id)) byId.emplace(c.id, &c);
    for (std::string_view id : owners) {
      auto it = byId.find(id);
      // An owner id that matches no certificate in the analysis is left out, as there is no
      // subject name to write.
      if (it == byId.end()) continue;
      w.BeginObject();
      w.Key("certificateId");
      w.String(id);
      w.Key("subjectName");
      w.String(it->second->subjectName);
      w.EndObject();
    }
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace

std::string ToPageJson(const View& view, int64_t generation, const Error* error) {
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  // The return value says whether the analysis was written; when it was not, WritePage reports
  // zero lengths and no key owners.
  const bool written = WriteViewMembers(w, view, kPageRows);
  WritePage(w, view.analysis, generation, written);
  if (error) {
    w.Key("error");
    w.String(error->Message());
  }
  w.EndObject();
  return w.Take();
}

PageSession::PageSession(App& app) : app_(app) {}

PageSession::~PageSession() = default;

int64_t PageSession::generation() const {
  std::shared_ptr<const Kept> k = kept();
  return k ? k->generation : 0;
}

// The lock covers only the copy of the pointer; callers read the view after it is released.
std::shared_ptr<const PageSession::Kept> PageSession::kept() const {
  std::lock_guard<std::mutex> lock(keptMu_);
  return kept_;
}

Result<std::string> PageSession::Call(std::string_view method, json::Value args) {
  // Handled before any command path, so neither call takes commandMu_. Both helpers only borrow
  // args, hence the wipe here; the other paths move args on to RunCommand, which wipes them.
  if (method == "Rows" || method == "Certificate") {
    struct Wipe {
      json::Value& v;
      ~Wipe() { v.Wipe(); }
    } wipe{args};
    return method == "Rows" ? rows(args) : certificate(args);
  }
  if (IsViewMethod(method)) return runView(method, std::move(args));
  return Dispatch(app_, method, std::move(args));
}

Result<std::string> PageSession::runView(std::string_view method, json::Value args) {
  // Only a well-formed call opens the dialog. OpenFiles with other arguments falls through to
  // RunCommand, which answers the argument error.
  if (method == "OpenFiles" && args.IsArray() && args.AsArray().empty()) return openFiles();
  std::lock_guard<std::mutex> lock(commandMu_);
  Result<CommandAnswer> r = RunCommand(app_, method, std::move(args));
  if (!r.ok()) return r.error();
  // The get cannot fail: for each name that IsViewMethod accepts, RunCommand's success holds a
  // ViewAnswer, never a SaveResult.
  return answerView(std::get<ViewAnswer>(std::move(r).value()));
}

// The dialog runs without commandMu_, so the intake that follows may finish
// before or after a command that starts meanwhile. When some view was kept
// since this call began, which of the two is newer is unknown: the answer is
// then the state as it is now, with the intake's rejections and error.
Result<std::string> PageSession::openFiles() {
  // Must be read before the dialog opens. If it is 4 here and 5 once the lock is held, another
  // view was kept in between.
  const int64_t before = generation();
  ViewAnswer opened = app_.OpenFiles();
  std::lock_guard<std::mutex> lock(commandMu_);
  if (generation() != before) {
    // commandMu_ is held from here through answerView, so no other view command of this session
    // can slip in between reading the state and numbering it.
    View now = app_.State();
    now.rejected = std::move(opened).view().rejected;
    opened = opened.ok() ? ViewAnswer(std::move(now)) : ViewAnswer(std::move(now), opened.error());
  }
  return answerView(std::move(opened));
}

std::string PageSession::answerView(ViewAnswer answer) {
  auto k = std::make_shared<Kept>();
  k->written = certs::AnalysisWritable(answer.view().analysis);
  // The error is copied out before the view is moved from the answer.
  std::optional<Error> error;
  if (!answer.ok()) error = answer.error();
  k->view = std::move(answer).view();
  // The view kept before goes after the lock: freeing a large view takes a
  // while, and Rows and Certificate wait for the lock.
  std::shared_ptr<const Kept> before;
  {
    std::lock_guard<std::mutex> lock(keptMu_);
    // The first view gets 1, which leaves 0 to mean that no view has been kept. Reading the old
    // number and storing the new view under one lock keeps the numbers rising by one.
    k->generation = (kept_ ? kept_->generation : 0) + 1;
    before = std::exchange(kept_, k);
  }
  return ToPageJson(k->view, k->generation, error ? &*error : nullptr);
}

Result<std::string> PageSession::rows(const json::Value& args) const {
  if (!args.IsArray()) return BadArguments("Rows");
  const auto& a = args.AsArray();
  List list;
  // The size is tested first, so the indexing after it stays in range, and list is set by
  // ParseList before anything reads it.
  if (a.size() != 4 || !a[0].IsInt() || !ParseList(a[1], list) || !a[2].IsInt() || !a[3].IsInt() ||
      a[2].AsInt() < 0 || a[3].AsInt() < 1 || a[3].AsInt() > kMaxRowsPerCall)
    return BadArguments("Rows");
  const int64_t start = a[2].AsInt();
  const int64_t count = a[3].AsInt();

  std::shared_ptr<const Kept> k = kept();
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  w.Key("generation");
  w.Int(k ? k->generation : 0);
  w.Key("list");
  w.String(a[1].AsString());
  w.Key("start");
  w.Int(start);
  w.Key("rows");
  // Null tells the page that its generation is out of date, while an empty array means that start
  // lies past the end. Without a kept view even generation 0 gets null.
  if (!k || a[0].AsInt() != k->generation) {
    w.Null();
  } else {
    const certs::Analysis& an = k->view.analysis;
    const std::size_t n = k->written ? Length(an, list) : 0;
    w.BeginArray();
    const std::size_t first = static_cast<std::size_t>(start);
    // With 130 entries, start 120 and count 50, end is min(130, 170) = 130 and entries 120 to 129
    // are written. Testing first against n beforehand also keeps a huge start out of the addition.
    if (first < n) {
      const std::size_t end = std::min(n, first + static_cast<std::size_t>(count));
      for (std::size_t i = first; i < end; ++i)
        WriteEntry(w, an, list, i);
    }
    w.EndArray();
  }
  w.EndObject();
  return w.Take();
}

Result<std::string> PageSession::certificate(const json::Value& args) const {
  if (!args.IsArray()) return BadArguments("Certificate");
  const auto& a = args.AsArray();
  if (a.size() != 2 || !a[0].IsInt() || !a[1].IsString()) return BadArguments("Certificate");

  std::shared_ptr<const Kept> k = kept();
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  w.Key("generation");
  w.Int(k ? k->generation : 0);
  // A stale request skips the search, so an index is never given for a view other than the one the
  // caller named.
  const bool stale = !k || a[0].AsInt() != k->generation;
  const certs::CertificateInfo* found = nullptr;
  int64_t index = -1;
  if (!stale && k->written) {
    const auto& list = k->view.analysis.certificates;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].id == a[1].AsString()) {
        found = &list[i];
        index = static_cast<int64_t>(i);
        break;
      }
  }
  w.Key("index");
  w.Int(index);
  w.Key("certificate");
  if (found)
    certs::WriteCertificate(w, *found);
  else
    w.Null();
  // Tells an outdated generation apart from an unknown id, since both answer index -1 and a null
  // certificate.
  if (stale) {
    w.Key("stale");
    w.Bool(true);
  }
  w.EndObject();
  return w.Take();
}

}  // namespace olvanta::app
