// The HTML report of an analysis: one self-contained document for reading,
// with its own inline style sheet (light, and dark when the system prefers
// it) and a Content-Security-Policy that lets it load nothing and run no
// script.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "certs/analysis/analysis.h"
#include "certs/base/result.h"

namespace olvanta::certs {

// The HTML report of `analysis`: UTF-8 without a byte-order mark. Sections in
// order: heading, generation line, verdict card with the counts, "Files",
// "Findings", "Chains", "Certificates", "Private keys" (only when the
// analysis has keys), "Not checked", footer.
//
// Every text taken from the analysis is escaped (EscapeHtml); every name, and
// every text that may hold one, is isolated in <bdi> so that a bidi control
// in it cannot reorder the text around it; file names may wrap before their
// dots (<wbr>). Numbers are written in decimal. The analysis holds no key material or password, and
// the report adds none.
//
// The Result is the template engine's: this writer has no failing step, so
// it always answers the document.
Result<std::string> ReportHTML(const Analysis& analysis);

// The same bytes as ReportHTML, handed to `write` in pieces of about 64 KiB
// as they are made, so that the whole document is never held.
Status StreamReportHTML(const Analysis& analysis,
                        const std::function<void(std::string_view)>& write);

// The escaping of every inserted value, for element text and quoted
// attribute values alike:
//   "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&#34;",
//   "'" -> "&#39;", "+" -> "&#43;", NUL -> U+FFFD;
// the other C0 controls but tab, line feed, form feed and carriage return,
// which HTML forbids, become their visible symbols U+2401 to U+241F, DEL
// becomes U+2421, and a C1 control (U+0080 to U+009F) or a byte that is not
// part of valid UTF-8 becomes U+FFFD, so the document is always valid UTF-8
// without control characters. Everything else is copied.
void AppendEscapedHtml(std::string& out, std::string_view text);
std::string EscapeHtml(std::string_view text);

// The address of the maker's product page in the footer (a build setting,
// OLVANTA_PRODUCT_URL).
std::string_view ProductUrl();

}  // namespace olvanta::certs
