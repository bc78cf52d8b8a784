#include "certs/report/report_html.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "certs/base/text.h"
#include "certs/report/protection.h"

#ifndef OLVANTA_PRODUCT_URL
#define OLVANTA_PRODUCT_URL "https://kestivar.invalid/olvanta"
#endif

namespace olvanta::certs {
namespace {

// The document frame up to the first inserted value. The style sheet is the
// report's only resource; the policy forbids everything else.
constexpr std::string_view kHead =
    R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Olvanta report</title>
<style>
:root{color-scheme:light dark;--bg:#f6f7f9;--card:#fff;--text:#18202b;--muted:#5b6675;--line:#dde2e8;--error:#b42318;--warning:#a15c07;--ok:#067647;--info:#175cd3}
@media (prefers-color-scheme:dark){:root{--bg:#0d131d;--card:#141d2a;--text:#e7edf6;--muted:#9aa8ba;--line:#26344a;--error:#f97066;--warning:#fdb022;--ok:#47cd89;--info:#84caff}}
*{box-sizing:border-box}
html,body{background:var(--bg)}
body{margin:0;color:var(--text);font:14px/1.5 "Segoe UI",system-ui,sans-serif}
main{max-width:1000px;margin:0 auto;padding:32px 24px 40px}
h1{font-size:24px;margin:0 0 4px}
h2{font-size:17px;margin:28px 0 10px}
h3{font-size:15px;margin:0 0 10px}
p{margin:0}
.card{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:16px 18px;margin:0 0 10px}
.card>.muted{margin-top:4px}
.muted{color:var(--muted)}
.error{color:var(--error)}
.warning{color:var(--warning)}
.ok{color:var(--ok)}
.info{color:var(--info)}
table{width:100%;border-collapse:collapse}
th,td{text-align:left;vertical-align:top;padding:6px 0;border-top:1px solid var(--line);overflow-wrap:anywhere}
tr:first-child>th,tr:first-child>td{border-top:0}
th{width:190px;padding-right:14px;color:var(--muted);font-weight:600}
.files th{width:45%;overflow-wrap:break-word}
.mono{font-family:Consolas,"Cascadia Mono",monospace;font-size:12.5px;word-break:break-all}
.tag{display:inline-block;font-size:11px;font-weight:700;letter-spacing:.04em;border:1px solid currentColor;border-radius:999px;padding:0 8px;margin-right:8px;vertical-align:1px}
ol,ul{margin:0;padding-left:22px}
footer{margin-top:32px;color:var(--muted);font-size:12px}
</style>
</head>
<body>
<main>
<h1>Olvanta report</h1>
)";

// The report's output buffer with the template's five functions.
class Page {
 public:
  Page(const Analysis& a, const std::function<void(std::string_view)>* sink) : a_(a), sink_(sink) {}

  Page& raw(std::string_view s) {
    out_ += s;
    if (sink_ && out_.size() >= 64 * 1024) flush();
    return *this;
  }
  // Hands what is written so far to the sink, if there is one.
  void flush() {
    if (sink_ && !out_.empty()) (*sink_)(out_);
    out_.clear();
  }
  // An inserted name or a text that may hold one, isolated so that no bidi
  // control in it can reorder the text around it.
  Page& name(std::string_view s) { return raw("<bdi>").text(s).raw("</bdi>"); }
  // A file name, isolated, that may wrap before each of its dots.
  Page& fileName(std::string_view s) {
    raw("<bdi>");
    std::size_t from = 0;
    for (std::size_t dot = s.find('.', 1); dot != std::string_view::npos;
         dot = s.find('.', dot + 1)) {
      text(s.substr(from, dot - from)).raw("<wbr>");
      from = dot;
    }
    return text(s.substr(from)).raw("</bdi>");
  }
  // An inserted text value ("print"), escaped.
  Page& text(std::string_view s) {
    AppendEscapedHtml(out_, s);
    return *this;
  }
  Page& num(int64_t n) {
    out_ += std::to_string(n);
    return *this;
  }
  // "date": year-month-day hour:minute in UTC, then " UTC".
  Page& date(Instant t) { return text(t.DateMinute() + " UTC"); }
  // "join": the texts joined by ", ", each isolated.
  Page& join(const std::vector<std::string>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) raw(", ");
      name(list[i]);
    }
    return *this;
  }
  // "count": the counts entry of a severity, 0 when it has none.
  Page& count(Severity s) {
    auto it = a_.counts.find(s);
    return num(it == a_.counts.end() ? 0 : it->second);
  }
  // "cert": the first certificate with this identifier, or nullptr.
  const CertificateInfo* cert(std::string_view id) const {
    for (const CertificateInfo& c : a_.certificates)
      if (c.id == id) return &c;
    return nullptr;
  }

  std::string take() { return std::move(out_); }

 private:
  const Analysis& a_;
  const std::function<void(std::string_view)>* sink_;
  std::string out_;
};

// "upper": ASCII letters in upper case (the texts it takes are the severity
// words).
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The tone of a validity: ok, warning, or error for everything else.
std::string_view validityTone(Validity validity) {
  if (validity == Validity::kValid) return "ok";
  if (validity == Validity::kExpiringSoon) return "warning";
  return "error";
}

// One row of a certificate's table; `mono` for the fixed-width values.
void row(Page& p, std::string_view label, std::string_view value, bool mono = false) {
  p.raw("<tr><th>").raw(label).raw(mono ? "</th><td class=\"mono\">" : "</th><td>");
  p.text(value).raw("</td></tr>\n");
}

// A row whose value is a name.
void nameRow(Page& p, std::string_view label, std::string_view value) {
  p.raw("<tr><th>").raw(label).raw("</th><td>").name(value).raw("</td></tr>\n");
}

// A row for a list; only when the list is not empty (else the line stays
// empty).
void listRow(Page& p, std::string_view label, const std::vector<std::string>& list) {
  if (!list.empty()) {
    p.raw("<tr><th>").raw(label).raw("</th><td>").join(list).raw("</td></tr>");
  }
  p.raw("\n");
}

void certificateCard(Page& p, const CertificateInfo& c) {
  p.raw("<div class=\"card\">\n<h3>").name(c.subjectName);
  p.raw("<span class=\"muted\"> · ").text(c.role).raw("</span></h3>\n<table>\n");
  nameRow(p, "Subject", c.subject);
  nameRow(p, "Issuer", c.issuer);
  p.raw("<tr><th>Valid from</th><td>").date(c.notBefore).raw("</td></tr>\n");
  p.raw("<tr><th>Valid until</th><td>").date(c.notAfter);
  p.raw(" <span class=\"").text(validityTone(c.validity)).raw("\">(").text(c.validity.Text());
  p.raw(", ").num(c.daysRemaining).raw(" days)</span></td></tr>\n");
  listRow(p, "DNS names", c.dnsNames);
  listRow(p, "IP addresses", c.ipAddresses);
  listRow(p, "Email addresses", c.emailAddresses);
  listRow(p, "URIs", c.uris);
  row(p, "Public key", c.keyDescription);
  row(p, "Signature algorithm", c.signatureAlgorithm);
  listRow(p, "Key usage", c.keyUsage);
  listRow(p, "Extended key usage", c.extKeyUsage);
  row(p, "Serial number", c.serialNumber, true);
  row(p, "SHA-1", c.sha1, true);
  row(p, "SHA-256", c.sha256, true);
  p.raw("<tr><th>Found in</th><td>").join(c.sources).raw("</td></tr>\n");
  p.raw("</table>\n</div>");
}

}  // namespace

void AppendEscapedHtml(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&#34;";
          break;
        case '\'':
          out += "&#39;";
          break;
        case '+':
          out += "&#43;";
          break;
        case '\0':
          out += "\xEF\xBF\xBD";
          break;
        case '\t':
        case '\n':
        case '\f':
        case '\r':
          out += static_cast<char>(c);
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            // HTML admits no other control character: its visible symbol
            // from the Control Pictures block (U+2400 + c, DEL U+2421).
            AppendUtf8(out, c == 0x7F ? 0x2421 : 0x2400 + c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t start = i;
    const int32_t cp = DecodeUtf8(s, i);
    if (cp < 0 || (cp >= 0x80 && cp <= 0x9F)) {
      // An invalid byte (DecodeUtf8 moved past the one), or a C1 control.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  AppendEscapedHtml(out, text);
  return out;
}

std::string_view ProductUrl() {
  return OLVANTA_PRODUCT_URL;
}

namespace {

void writeReport(Page& p, const Analysis& a) {
  p.raw(kHead);

  // Generation line.
  p.raw("<p class=\"muted\">Generated ").date(a.generatedAt).raw(" by ").text(a.tool);
  p.raw(" · “Expires soon” threshold: ").num(a.expiringSoonDays);
  p.raw(" days · Offline inspection of the files listed below</p>\n\n");

  // Verdict and counts.
  p.raw("<div class=\"card\">\n<div class=\"verdict ").text(a.verdict.Text()).raw("\"><strong>");
  p.name(a.verdictText).raw("</strong></div>\n<div class=\"muted\">");
  p.count(Severity::kError).raw(" error(s) · ").count(Severity::kWarning).raw(" warning(s) · ");
  p.count(Severity::kInfo).raw(" note(s) · ").count(Severity::kOk).raw(" passed</div>\n</div>\n\n");

  // Files.
  p.raw("<h2>Files</h2>\n<div class=\"card\"><table class=\"files\">");
  for (const FileSummary& f : a.files) {
    p.raw("<tr><th>").fileName(f.name).raw("</th><td>");
    if (!f.format.empty()) {
      p.text(f.format.Text()).raw(" · ").num(f.certificates).raw(" certificate(s) · ");
      p.num(f.keys).raw(" private key(s)");
    } else {
      p.raw("Not inspected");
    }
    for (const std::string& note : f.notes)
      p.raw("<br><span class=\"muted\">").name(note).raw("</span>");
    if (f.protection)
      p.raw("<br><span class=\"muted\">Protection: ")
          .text(ProtectionSummary(*f.protection))
          .raw("</span>");
    p.raw("</td></tr>");
  }
  p.raw("</table></div>\n\n");

  // Findings.
  p.raw("<h2>Findings</h2>\n");
  for (const Finding& f : a.findings) {
    p.raw("<div class=\"card\"><span class=\"tag ").text(f.severity.Text()).raw("\">");
    p.text(upper(f.severity.Text())).raw("</span> <strong>").name(f.title);
    p.raw("</strong><div class=\"muted\">").name(f.detail).raw("</div></div>");
  }
  p.raw("\n\n");

  // Chains.
  p.raw("<h2>Chains</h2>\n");
  for (const Chain& c : a.chains) {
    p.raw("<div class=\"card\"><h3>").name(c.name).raw("</h3><ol>");
    for (const ChainLink& l : c.links) {
      const CertificateInfo& d = a.certificates[l.certificate];
      p.raw("<li>").name(d.subjectName).raw("<span class=\"muted\"> · ").text(d.role).raw(" · ");
      p.text(d.validity.Text()).raw("</span></li>");
    }
    p.raw("</ol><div class=\"muted\">").name(c.summary).raw("</div></div>");
  }
  if (a.chains.empty()) p.raw("<p class=\"muted\">No certificates.</p>");
  p.raw("\n\n");

  // Certificates.
  p.raw("<h2>Certificates</h2>\n");
  for (const CertificateInfo& c : a.certificates)
    certificateCard(p, c);
  p.raw("\n");

  // Private keys, only when there are any.
  if (!a.keys.empty()) {
    p.raw("\n<h2>Private keys</h2>\n<div class=\"card\"><table>");
    for (const Key& k : a.keys) {
      p.raw("<tr><th>").text(k.description).raw("</th><td>From ").name(k.source).raw(" · ");
      if (k.matched) {
        p.raw("<span class=\"ok\">matches ");
        if (const CertificateInfo* c = p.cert(k.certificateId)) p.name(c->subjectName);
        p.raw("</span>");
      } else {
        p.raw("<span class=\"error\">matches no provided certificate</span>");
      }
      p.raw("</td></tr>");
    }
    p.raw("</table>\n<p class=\"muted\">Key material is never included in reports.</p></div>\n");
  }
  p.raw("\n");

  // Limitations and footer.
  p.raw("<h2>Not checked</h2>\n<div class=\"card\"><ul>");
  for (const std::string& l : a.limitations)
    p.raw("<li>").text(l).raw("</li>");
  p.raw("</ul></div>\n\n<footer class=\"muted\">Olvanta · KESTIVAR · ").text(ProductUrl());
  p.raw("</footer>\n</main>\n</body>\n</html>\n");
}

}  // namespace

Result<std::string> ReportHTML(const Analysis& a) {
  Page p(a, nullptr);
  writeReport(p, a);
  return p.take();
}

Status StreamReportHTML(const Analysis& a, const std::function<void(std::string_view)>& write) {
  Page p(a, &write);
  writeReport(p, a);
  p.flush();
  return Ok();
}

}  // namespace olvanta::certs
