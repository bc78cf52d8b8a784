/*
 * Turns an analysis into JSON text by walking it once and pushing keys and values into a
 * json::Writer. WriteAnalysis checks the times first, then writes the members in a fixed order;
 * certificates, chains and findings go through a helper that may spread their entries over worker
 * threads. The entry writers it calls are also public, so one entry written alone has the form it
 * has in the report. The two report functions differ only in where the text goes: one sets a sink
 * before writing, the other takes the whole text at the end.
 */
#include "certs/report/report_json.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "certs/analysis/workers.h"
#include "certs/report/protection.h"

namespace olvanta::certs {
namespace {

// Both ends count: the years 0 and 9999 pass, -1 and 10000 do not.
bool writable(Instant t) {
  const int64_t y = t.ToCivil().year;
  return y >= 0 && y <= 9999;
}

// An empty list still gets its key, with [] as the value.
void strings(json::Writer& w, std::string_view key, const std::vector<std::string>& list) {
  w.Key(key);
  w.BeginArray();
  for (const std::string& s : list)
    w.String(s);
  w.EndArray();
}

void member(json::Writer& w, std::string_view key, std::string_view value) {
  w.Key(key);
  w.String(value);
}

void member(json::Writer& w, std::string_view key, int64_t value) {
  w.Key(key);
  w.Int(value);
}

// Has its own name because a bool passed to member would convert to int64_t and be written as a
// number.
void memberBool(json::Writer& w, std::string_view key, bool value) {
  w.Key(key);
  w.Bool(value);
}

// Leaves out the key together with the value, so a reader of the report sees an absent member, not
// an empty string.
void optional(json::Writer& w, std::string_view key, std::string_view value) {
  if (!value.empty()) member(w, key, value);
}

// Writes list[0..n) as elements of the array `w` is in, each with
// write(writer, element). Long lists are written on the worker threads, a
// window of runs at a time (so that only a window's text is held apart from
// the writer's), each run into its own branch, joined in order: the bytes
// are those of the loop.
template <class T, class Fn>
void elements(json::Writer& w, const std::vector<T>& list, std::size_t n, const Fn& write) {
  const std::size_t threads = WorkerCount();
  // A few runs per thread, 16 to 128 entries each; lists of a few dozen
  // entries are cut too, so that they take the same path as long ones.
  const std::size_t run = std::clamp<std::size_t>(n / (4 * threads), 16, 128);
  // Also takes the empty list, so the code below has at least two runs to share out.
  if (threads == 1 || n <= run) {
    for (std::size_t i = 0; i < n; ++i)
      write(w, list[i]);
    return;
  }
  const std::size_t window = 4 * threads;
  std::vector<json::Writer> branches;
  for (std::size_t first = 0; first < n; first += window * run) {
    // Rounds up so that a short last run counts. With 4 threads and n = 1000, run is 1000 / 16 =
    // 62 and the window 16 runs: the first pass covers 0 to 991, the second has (8 + 61) / 62 = 1
    // run for the last 8.
    const std::size_t runs = std::min(window, (n - first + run - 1) / run);
    branches.clear();
    // The flag is false only for the run that starts at element 0; every other run has elements
    // before it. All branches exist before the workers start, so the vector does not grow while
    // they write into it.
    for (std::size_t r = 0; r < runs; ++r)
      branches.push_back(w.Branch(first + r > 0));
    // Each run writes to its own branch and only reads the list, so no lock is needed; `write`
    // itself must be fit for concurrent calls.
    ParallelForItems(n, runs, [&](std::size_t r) {
      const std::size_t begin = first + r * run, end = std::min(n, begin + run);
      for (std::size_t i = begin; i < end; ++i)
        write(branches[r], list[i]);
    });
    for (json::Writer& b : branches)
      w.Join(b);
  }
}

}  // namespace

void WriteCertificate(json::Writer& w, const CertificateInfo& c) {
  w.BeginObject();
  member(w, "id", c.id);
  member(w, "subject", c.subject);
  member(w, "issuer", c.issuer);
  member(w, "subjectName", c.subjectName);
  member(w, "issuerName", c.issuerName);
  member(w, "serialNumber", c.serialNumber);
  member(w, "notBefore", c.notBefore.Rfc3339());
  member(w, "notAfter", c.notAfter.Rfc3339());
  member(w, "daysRemaining", c.daysRemaining);
  member(w, "validity", c.validity.Text());
  strings(w, "dnsNames", c.dnsNames);
  strings(w, "ipAddresses", c.ipAddresses);
  strings(w, "emailAddresses", c.emailAddresses);
  strings(w, "uris", c.uris);
  member(w, "signatureAlgorithm", c.signatureAlgorithm);
  member(w, "publicKeyAlgorithm", c.publicKeyAlgorithm);
  member(w, "keySize", c.keySize);
  member(w, "keyDescription", c.keyDescription);
  memberBool(w, "isCA", c.isCA);
  memberBool(w, "selfSigned", c.selfSigned);
  member(w, "role", c.role);
  strings(w, "keyUsage", c.keyUsage);
  strings(w, "extKeyUsage", c.extKeyUsage);
  member(w, "subjectKeyId", c.subjectKeyId);
  member(w, "authorityKeyId", c.authorityKeyId);
  member(w, "sha1", c.sha1);
  member(w, "sha256", c.sha256);
  strings(w, "sources", c.sources);
  w.EndObject();
}

// Each link holds an index into `certificates`, used without a range check, so the vector must be
// the analysis's own, whole and in its order.
void WriteChain(json::Writer& w, const Chain& c, const std::vector<CertificateInfo>& certificates) {
  w.BeginObject();
  member(w, "leafId", LeafId(certificates, c));
  member(w, "name", c.name);
  w.Key("links");
  w.BeginArray();
  for (const ChainLink& l : c.links) {
    const CertificateInfo& d = certificates[l.certificate];
    w.BeginObject();
    member(w, "certificateId", d.id);
    member(w, "name", d.subjectName);
    member(w, "role", d.role);
    member(w, "validity", d.validity.Text());
    w.EndObject();
  }
  w.EndArray();
  member(w, "status", c.status.Text());
  member(w, "summary", c.summary);
  optional(w, "keyId", c.keyId);
  w.EndObject();
}

void WriteFinding(json::Writer& w, const Finding& f) {
  w.BeginObject();
  member(w, "severity", f.severity.Text());
  member(w, "code", f.code);
  member(w, "title", f.title);
  member(w, "detail", f.detail);
  optional(w, "certificateId", f.certificateId);
  w.EndObject();
}

// Covers the times that WriteAnalysis prints; a new time member must be added here too. All
// certificates are checked, even those a list limit would cut, so the answer does not depend on
// the limit.
bool AnalysisWritable(const Analysis& a) {
  if (!writable(a.generatedAt)) return false;
  for (const CertificateInfo& c : a.certificates)
    if (!writable(c.notBefore) || !writable(c.notAfter)) return false;
  return true;
}

Status WriteAnalysis(json::Writer& w, const Analysis& a) {
  return WriteAnalysis(w, a, std::numeric_limits<std::size_t>::max());
}

Status WriteAnalysis(json::Writer& w, const Analysis& a, std::size_t listLimit) {
  // Must come before the first write, so that a failure leaves the writer as it was.
  if (!AnalysisWritable(a))
    return Error("The report cannot be written: a time lies outside the years 0 to 9999");
  w.BeginObject();
  member(w, "tool", a.tool);
  member(w, "generatedAt", a.generatedAt.Rfc3339());
  member(w, "expiringSoonDays", a.expiringSoonDays);
  member(w, "verdict", a.verdict.Text());
  member(w, "verdictText", a.verdictText);
  w.Key("counts");
  w.BeginObject();
  for (const auto& [severity, n] : a.counts)  // text order: error, info, ok, warning
    member(w, severity.Text(), n);
  w.EndObject();

  w.Key("files");
  w.BeginArray();
  for (const FileSummary& f : a.files) {
    w.BeginObject();
    member(w, "name", f.name);
    member(w, "format", f.format.Text());
    member(w, "certificates", f.certificates);
    member(w, "keys", f.keys);
    strings(w, "notes", f.notes);
    // A file without protection has no such member at all, rather than a null one.
    if (f.protection) {
      w.Key("protection");
      WriteProtection(w, *f.protection);
    }
    w.EndObject();
  }
  w.EndArray();

  w.Key("certificates");
  w.BeginArray();
  elements(w, a.certificates, std::min(listLimit, a.certificates.size()),
           [](json::Writer& out, const auto& e) { WriteCertificate(out, e); });
  w.EndArray();

  w.Key("keys");
  w.BeginArray();
  for (const Key& k : a.keys) {
    w.BeginObject();
    member(w, "id", k.id);
    member(w, "description", k.description);
    member(w, "source", k.source);
    optional(w, "certificateId", k.certificateId);
    memberBool(w, "matched", k.matched);
    w.EndObject();
  }
  w.EndArray();

  w.Key("chains");
  w.BeginArray();
  // The limit cuts the chains, but their links still resolve against all certificates, so a link
  // may name an id that the cut certificate list does not show.
  elements(w, a.chains, std::min(listLimit, a.chains.size()),
           [&a](json::Writer& out, const auto& e) { WriteChain(out, e, a.certificates); });
  w.EndArray();

  w.Key("findings");
  w.BeginArray();
  elements(w, a.findings, std::min(listLimit, a.findings.size()),
           [](json::Writer& out, const auto& e) { WriteFinding(out, e); });
  w.EndArray();

  strings(w, "limitations", a.limitations);
  w.EndObject();
  return Ok();
}

Status StreamReportJSON(const Analysis& analysis,
                        const std::function<void(std::string_view)>& write) {
  json::Writer w(json::Style::kIndented);
  w.SetSink(write);
  OLV_RETURN_IF_ERROR(WriteAnalysis(w, analysis));
  // What the sink has not yet received; the line feed joins it, so the last call to `write` is
  // never empty.
  std::string rest = w.Take();
  rest += '\n';
  write(rest);
  return Ok();
}

Result<std::string> ReportJSON(const Analysis& analysis) {
  json::Writer w(json::Style::kIndented);
  OLV_RETURN_IF_ERROR(WriteAnalysis(w, analysis));
  std::string out = w.Take();
  out += '\n';
  return out;
}

}  // namespace olvanta::certs
