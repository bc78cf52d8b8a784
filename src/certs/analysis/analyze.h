// Analyze: the parsed files of a workspace in, one Analysis out.
#pragma once

#include <cstdint>
#include <vector>

#include "certs/analysis/analysis.h"
#include "certs/base/time.h"
#include "certs/read/parsed.h"

namespace olvanta::certs {

// The default expiring-soon threshold, used for thresholds below 1.
inline constexpr int64_t kDefaultExpiringSoonDays = 30;

// Analyses `inputs` (the ready files, in load order) at the instant `now`
// with `expiringSoonDays` as the expiring-soon threshold (below 1: 30).
//
// A pure computation that never fails: it pools the certificates and keys
// (NewSet), describes every pooled certificate, summarises every file and
// turns its notes into findings, checks the order of each PEM/DER bundle,
// adds validity, key-size and signature-algorithm findings, builds one chain
// per chain end (non-CA ends first, then by display name) with its status
// and issuer findings, reports issuer signatures that do not verify, matches
// keys to certificates, sorts the findings by severity (stable), counts them
// and sets the verdict ("info" with "Open certificate files to start." for an
// empty pool; "error" or "warning" with an empty text, which the caller
// fills; otherwise "ok" with "No problems found in the provided files.").
//
// `generatedAt` is `now` truncated to a whole second; all comparisons and
// day counts use `now` exactly. The result shares nothing mutable with the
// inputs. Inputs without a parse result count as empty files.
Analysis Analyze(const std::vector<Input>& inputs, Instant now, int64_t expiringSoonDays);

}  // namespace olvanta::certs
