// The text form of a report, for reading at a terminal.
#pragma once

#include <functional>
#include <string_view>

#include "certs/analysis/analysis.h"

namespace olvanta::cli {

// Writes the analysis for people, in this order: the verdict (its severity in
// capitals and its text) with the counts; the files; the findings grouped by
// severity (errors, warnings, notes, passed), each with its title and
// detail; each chain as a tree from the chain end to its last certificate,
// every link with its role, validity, expiry date and days left, and the
// chain's summary; the private keys and the certificate each matches; the
// limitations. Every value taken from the analysis goes through
// TerminalSafe. With `colour`, severities and validities are coloured with
// ANSI sequences (red errors, yellow warnings, blue notes, green passes) and
// headings are bold; without it the text holds no control character but
// line feeds.
//
// `write` receives the text in pieces, in order.
void WriteTextReport(const certs::Analysis& analysis, bool colour,
                     const std::function<void(std::string_view)>& write);

}  // namespace olvanta::cli
