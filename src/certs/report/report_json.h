// The JSON report of an analysis, and the writer of an Analysis into any JSON
// stream (the application embeds the same object, compactly, in its view).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "certs/analysis/analysis.h"
#include "certs/base/result.h"
#include "certs/json/json.h"

namespace olvanta::certs {

// The JSON report: the analysis as one indented object (two spaces per
// level) followed by one line feed. UTF-8 without a byte-order mark, with
// the HTML-safe escaping of json::Writer.
//
// Fails only when a time of the analysis lies outside the years 0 to 9999,
// which RFC 3339 cannot write ("The report cannot be written: a time lies
// outside the years 0 to 9999"); then no bytes are returned.
Result<std::string> ReportJSON(const Analysis& analysis);

// The same bytes as ReportJSON, handed to `write` in pieces of about 64 KiB
// as they are made, so that the whole text is never held. Fails as
// ReportJSON does, before anything is handed on.
Status StreamReportJSON(const Analysis& analysis,
                        const std::function<void(std::string_view)>& write);

// Writes `analysis` as one JSON object at the writer's current position (a
// value position: top level, array element, or after Key). Members in record
// order: tool, generatedAt, expiringSoonDays, verdict, verdictText, counts
// (keys in text order), files, certificates, keys, chains, findings,
// limitations. Times are RFC 3339 (fraction only when not zero, "Z");
// empty lists are [] and empty counts {}; the optional members certificateId
// (of a key or finding) and keyId (of a chain) are left out when empty.
//
// Fails, writing nothing, when a time lies outside the years 0 to 9999.
Status WriteAnalysis(json::Writer& w, const Analysis& analysis);

// The same object with the lists certificates, chains and findings cut to
// their first `listLimit` entries (every other member whole): the bytes of
// WriteAnalysis when no list is longer. Fails as WriteAnalysis does.
Status WriteAnalysis(json::Writer& w, const Analysis& analysis, std::size_t listLimit);

// Whether WriteAnalysis can write `analysis`: every time of it lies within
// the years 0 to 9999.
bool AnalysisWritable(const Analysis& analysis);

// One entry of the lists certificates, chains and findings, at the writer's
// current value position, exactly as WriteAnalysis writes it there. Only for
// an analysis that is writable (AnalysisWritable): a time outside the years
// 0 to 9999 has no RFC 3339 form.
void WriteCertificate(json::Writer& w, const CertificateInfo& certificate);
// A chain's links are written from `certificates`, the analysis's
// descriptions that they name.
void WriteChain(json::Writer& w, const Chain& chain,
                const std::vector<CertificateInfo>& certificates);
void WriteFinding(json::Writer& w, const Finding& finding);

}  // namespace olvanta::certs
