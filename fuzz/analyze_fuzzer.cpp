// Analyze over several fuzzed files at once: the input is split at the file
// separator into up to eight files, each read with Parse as the application
// reads an added file, and the readable ones are analysed together -- so
// mutated certificates meet as chains, pools with duplicates and keys. The
// record's invariants are checked and the JSON report is written and read
// back.
#include <algorithm>
#include <map>
#include <set>

#include "certs/analysis/analyze.h"
#include "certs/json/json.h"
#include "certs/read/read.h"
#include "certs/report/report_html.h"
#include "certs/report/report_json.h"
#include "fuzz_certs.h"

using namespace olvanta;
using namespace olvanta::certs;

namespace {

// Replaces the markup characters of a text that comes from the files.
void Defuse(std::string& s) {
  for (char& c : s)
    if (c == '<' || c == '>') c = 'x';
}
void Defuse(std::vector<std::string>& list) {
  for (auto& s : list)
    Defuse(s);
}

// The analysis with every text that a file can choose defused; the values
// of fixed sets (severities, roles, validity words, codes) stay.
Analysis Defused(Analysis a) {
  Defuse(a.verdictText);
  for (auto& f : a.files) {
    Defuse(f.name);
    Defuse(f.notes);
  }
  for (auto& c : a.certificates) {
    for (std::string* s :
         {&c.subject, &c.issuer, &c.subjectName, &c.issuerName, &c.serialNumber,
          &c.signatureAlgorithm, &c.keyDescription, &c.subjectKeyId, &c.authorityKeyId})
      Defuse(*s);
    for (auto* l : {&c.dnsNames, &c.ipAddresses, &c.emailAddresses, &c.uris, &c.keyUsage,
                    &c.extKeyUsage, &c.sources})
      Defuse(*l);
  }
  for (auto& k : a.keys) {
    Defuse(k.description);
    Defuse(k.source);
  }
  for (auto& ch : a.chains) {
    Defuse(ch.name);
    Defuse(ch.summary);
  }
  for (auto& f : a.findings) {
    Defuse(f.title);
    Defuse(f.detail);
  }
  return a;
}

std::size_t Count(const std::string& s, char c) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Input> inputs;
  std::size_t n = 0;
  fuzz::ForEachPart(fuzz::View(data, size), 8, [&](ByteView part) {
    ++n;
    auto r = Parse(part, "");
    if (!r.ok()) return;
    // Two files of one name are possible in a workspace (different folders).
    std::string name = (n % 3 == 0) ? "same.pem" : "file" + std::to_string(n) + ".pem";
    inputs.push_back(Input{name, std::make_shared<const Parsed>(std::move(*r))});
  });

  // The threshold varies with the number of files, the default included.
  const int64_t days = static_cast<int64_t>(n) - 2;
  Analysis a = Analyze(inputs, fuzz::kNow, days);
  FUZZ_CHECK(a.tool == "Olvanta 1.0.1");
  FUZZ_CHECK(a.expiringSoonDays == (days >= 1 ? days : 30));
  FUZZ_CHECK(a.files.size() == inputs.size());
  FUZZ_CHECK(a.limitations.size() == 4);

  std::set<std::string> ids;
  for (const auto& c : a.certificates) {
    FUZZ_CHECK(ids.insert(c.id).second);  // each distinct certificate once
    FUZZ_CHECK(!c.sources.empty());
  }
  std::size_t certsRead = 0, keysRead = 0;
  for (const auto& in : inputs) {
    certsRead += in.parsed->certificates.size();
    keysRead += in.parsed->keys.size();
  }
  FUZZ_CHECK(a.certificates.size() <= certsRead && a.keys.size() <= keysRead);
  FUZZ_CHECK(inputs.empty() || certsRead + keysRead > 0);

  for (const auto& k : a.keys) {
    FUZZ_CHECK(k.matched == !k.certificateId.empty());
    if (k.matched) FUZZ_CHECK(ids.count(k.certificateId));
  }
  for (const auto& ch : a.chains) {
    FUZZ_CHECK(!ch.links.empty());
    std::set<std::size_t> seen;
    for (const auto& l : ch.links) {
      FUZZ_CHECK(l.certificate < a.certificates.size());
      FUZZ_CHECK(seen.insert(l.certificate).second);  // never a repeat
    }
    FUZZ_CHECK(&LeafId(a.certificates, ch) == &a.certificates[ch.links.front().certificate].id);
    static const std::set<std::string> kStatus = {"complete", "root-not-provided", "issuer-missing",
                                                  "root-only", "self-signed"};
    FUZZ_CHECK(kStatus.count(std::string(ch.status.Text())));
  }
  std::map<Severity, int64_t, Severity::TextLess> counted;
  int lastRank = -1;
  for (const auto& f : a.findings) {
    FUZZ_CHECK(!f.severity.empty() && !f.code.empty() && !f.title.empty());
    FUZZ_CHECK(f.severity.Rank() >= lastRank);  // sorted by severity
    lastRank = f.severity.Rank();
    if (!f.certificateId.empty()) FUZZ_CHECK(ids.count(f.certificateId));
    ++counted[f.severity];
  }
  FUZZ_CHECK(counted == a.counts);
  if (a.certificates.empty() && a.keys.empty()) {
    FUZZ_CHECK(a.verdict == Severity::kInfo && a.verdictText == "Open certificate files to start.");
  } else if (counted.count(Severity::kError)) {
    FUZZ_CHECK(a.verdict == Severity::kError);
  } else if (counted.count(Severity::kWarning)) {
    FUZZ_CHECK(a.verdict == Severity::kWarning);
  } else {
    FUZZ_CHECK(a.verdict == Severity::kOk);
  }

  // Markup in the files never reaches the HTML report as markup: the report
  // has exactly as many "<" and ">" as the report of the same analysis with
  // those characters taken out of every text.
  auto html = ReportHTML(a);
  auto defused = ReportHTML(Defused(a));
  FUZZ_CHECK(html.ok() == defused.ok());
  if (html.ok()) {
    FUZZ_CHECK(Count(*html, '<') == Count(*defused, '<'));
    FUZZ_CHECK(Count(*html, '>') == Count(*defused, '>'));
  }

  auto report = ReportJSON(a);
  if (report.ok()) {
    auto back = json::Value::Parse(*report);
    FUZZ_CHECK(back.ok() && back->IsObject());
    const json::Value* certsJson = back->Find("certificates");
    FUZZ_CHECK(certsJson && certsJson->AsArray().size() == a.certificates.size());
  } else {
    FUZZ_CHECK(report.error().Message() ==
               "The report cannot be written: a time lies outside the years 0 to 9999");
  }
  return 0;
}
