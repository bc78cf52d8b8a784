/*
 * Renders an analysis as text in one forward pass. WriteTextReport makes chained calls on a Text,
 * which buffers the output and hands it to the caller's function in pieces. Text's value escapes
 * what it is given, while raw, heading and toned append text unchanged. The colour choice is held
 * in Text alone, so the report code has no branches for it.
 */
#include "cli/text_report.h"

#include <string>
#include <unordered_map>

#include "cli/terminal.h"

namespace olvanta::cli {
namespace {

using certs::Analysis;
using certs::CertificateInfo;
using certs::Severity;

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kDim = "\x1b[2m";

std::string_view severityColour(Severity s) {
  switch (s.value()) {
    case Severity::kError:
      return "\x1b[31m";
    case Severity::kWarning:
      return "\x1b[33m";
    case Severity::kInfo:
      return "\x1b[34m";
    case Severity::kOk:
      return "\x1b[32m";
    // A severity not listed here gets an empty code, so its text stays uncoloured.
    default:
      return "";
  }
}

// The tone of a validity, as in the reports: ok, warning, or error.
Severity validityTone(certs::Validity validity) {
  if (validity == certs::Validity::kValid) return Severity::kOk;
  if (validity == certs::Validity::kExpiringSoon) return Severity::kWarning;
  // Every other validity falls through to error, so a state added later shows red until it is
  // handled above.
  return Severity::kError;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // Only ASCII a to z change, so the bytes of multi-byte UTF-8 characters stay intact and the
  // locale plays no part.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Holds a reference to the write function, not a copy, so that function must outlive the object.
class Text {
 public:
  Text(bool colour, const std::function<void(std::string_view)>& write)
      : colour_(colour), write_(write) {}
  // Sends what is still below the flush threshold; without it the end of the report would be lost.
  ~Text() { flush(); }

  // Fixed text of this writer.
  Text& raw(std::string_view s) {
    out_ += s;
    // Checked after appending, so a piece can exceed 64 KiB: 65,000 bytes buffered plus 1,000 more
    // go out as one piece of 66,000.
    if (out_.size() >= 64 * 1024) flush();
    return *this;
  }
  // A value from the analysis.
  Text& value(std::string_view s) { return raw(TerminalSafe(s)); }
  Text& num(int64_t n) { return raw(std::to_string(n)); }
  Text& style(std::string_view code) { return colour_ ? raw(code) : *this; }
  Text& reset() { return style(kReset); }
  Text& heading(std::string_view s) { return style(kBold).raw(s).reset().raw("\n"); }
  // Appends `s` without escaping, so text from the analysis has to be escaped before it comes
  // here. The closing reset ends bold as well as the colour, which is why the verdict line sets
  // bold again afterwards.
  Text& toned(Severity tone, std::string_view s) {
    return style(severityColour(tone)).raw(s).reset();
  }

  void flush() {
    // The receiver gets a view into out_, which is cleared next, so it must use or copy the text
    // during the call.
    if (!out_.empty()) write_(out_);
    out_.clear();
  }

 private:
  bool colour_;
  const std::function<void(std::string_view)>& write_;
  std::string out_;
};

int64_t count(const Analysis& a, Severity s) {
  auto it = a.counts.find(s);
  return it == a.counts.end() ? 0 : it->second;
}

constexpr Severity kOrder[] = {Severity::kError, Severity::kWarning, Severity::kInfo,
                               Severity::kOk};

std::string_view groupName(Severity s) {
  switch (s.value()) {
    case Severity::kError:
      return "Errors";
    case Severity::kWarning:
      return "Warnings";
    case Severity::kInfo:
      return "Notes";
    default:
      return "Passed";
  }
}

}  // namespace

void WriteTextReport(const Analysis& a, bool colour,
                     const std::function<void(std::string_view)>& write) {
  Text t(colour, write);
  t.value(a.tool).raw(" · generated ").value(a.generatedAt.DateMinute()).raw(" UTC");
  t.raw(" · expires soon within ").num(a.expiringSoonDays).raw(" days\n\n");

  // Verdict and counts.
  t.style(kBold).toned(a.verdict, upper(a.verdict.Text())).style(kBold).raw(": ");
  t.value(a.verdictText).reset().raw("\n");
  t.num(count(a, Severity::kError)).raw(" error(s) · ");
  t.num(count(a, Severity::kWarning)).raw(" warning(s) · ");
  t.num(count(a, Severity::kInfo)).raw(" note(s) · ");
  t.num(count(a, Severity::kOk)).raw(" passed\n");

  // Files.
  t.raw("\n").heading("Files");
  if (a.files.empty()) t.raw("  none\n");
  for (const certs::FileSummary& f : a.files) {
    t.raw("  ").value(f.name).raw("  ");
    if (f.format.empty()) {
      t.raw("not inspected\n");
    } else {
      t.value(f.format.Text()).raw(" · ").num(f.certificates).raw(" certificate(s) · ");
      t.num(f.keys).raw(" private key(s)\n");
    }
    for (const std::string& note : f.notes)
      t.raw("    ").style(kDim).value(note).reset().raw("\n");
  }

  // Findings by severity, each group in the analysis's order.
  t.raw("\n").heading("Findings");
  if (a.findings.empty()) t.raw("  none\n");
  for (Severity s : kOrder) {
    // The group heading waits for the first match, so a severity without findings prints nothing.
    bool any = false;
    for (const certs::Finding& f : a.findings) {
      if (!(f.severity == s)) continue;
      if (!any) {
        t.raw("  ").toned(s, groupName(s)).raw(" (").num(count(a, s)).raw(")\n");
        any = true;
      }
      t.raw("    ").toned(s, upper(s.Text())).raw("  ").value(f.title).raw("\n");
      t.raw("      ").value(f.detail).raw("\n");
    }
  }

  // Chains as trees from the chain end.
  std::unordered_map<std::string_view, const CertificateInfo*> byId;
  byId.reserve(a.certificates.size());
  // The map points into a.certificates instead of copying; if two certificates share an id,
  // emplace keeps the first.
  for (const CertificateInfo& c : a.certificates)
    byId.emplace(c.id, &c);
  t.raw("\n").heading("Chains");
  if (a.chains.empty()) t.raw("  No certificates.\n");
  for (const certs::Chain& ch : a.chains) {
    t.raw("  ").style(kBold).value(ch.name).reset().raw(" (").value(ch.status.Text()).raw(")\n");
    std::string indent = "    ";
    for (std::size_t i = 0; i < ch.links.size(); ++i) {
      // Links refer to certificates by position, so the index must be below a.certificates.size().
      const CertificateInfo& c = a.certificates[ch.links[i].certificate];
      t.raw(indent)
          .raw(i == 0 ? "" : "└─ ")
          .value(c.subjectName)
          .raw(" · ")
          .value(c.role)
          .raw(" · ");
      // Escaped here because toned appends its text as it is.
      std::string state = TerminalSafe(c.validity.Text());
      state += ", until " + c.notAfter.DateMinute() + " UTC, " + std::to_string(c.daysRemaining) +
               " days left";
      t.toned(validityTone(c.validity), state).raw("\n");
      // Three spaces match the width of the branch mark. The first link adds none, so the names of
      // links 0, 1 and 2 start after 4, 7 and 10 columns.
      if (i > 0) indent += "   ";
    }
    t.raw("    ").style(kDim).value(ch.summary).reset().raw("\n");
  }

  // Keys and what they match.
  if (!a.keys.empty()) {
    t.raw("\n").heading("Private keys");
    for (const certs::Key& k : a.keys) {
      t.raw("  ").value(k.description).raw(" from ").value(k.source).raw(" · ");
      if (k.matched) {
        auto it = byId.find(k.certificateId);
        t.toned(Severity::kOk, "matches ");
        if (it != byId.end()) t.value(it->second->subjectName);
        t.raw("\n");
      } else {
        t.toned(Severity::kError, "matches no provided certificate").raw("\n");
      }
    }
  }

  t.raw("\n").heading("Not checked");
  for (const std::string& l : a.limitations)
    t.raw("  - ").value(l).raw("\n");
}

}  // namespace olvanta::cli
