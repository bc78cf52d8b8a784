// Analyze: the parsed files of a workspace in, one Analysis out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "certs/analysis/analysis.h"
#include "certs/analysis/cache.h"
#include "certs/base/time.h"
#include "certs/read/parsed.h"

namespace olvanta::certs {

// The default expiring-soon threshold, used for thresholds below 1.
inline constexpr int64_t kDefaultExpiringSoonDays = 30;

// A loaded file that could not be inspected: one that failed to be read or
// parsed (state kError, `reason` its error text) or a PKCS#12 file that waits
// for its password (state kPassword, `reason` empty until a password was
// tried, then the message of the wrong one).
struct NotInspected {
  std::string name;
  FileState state = FileState::kError;
  std::string reason;
};

// Analyses `inputs` (the ready files, in load order) at the instant `now`
// with `expiringSoonDays` as the expiring-soon threshold (below 1: 30), and
// accounts for the files of `notInspected` (in load order).
//
// A pure computation that never fails: it pools the certificates and keys
// (NewSet), describes every pooled certificate, summarises every file and
// turns its notes into findings, checks the order of each PEM/DER bundle,
// adds validity, key-size and signature-algorithm findings, builds one chain
// per chain end (non-CA ends first, then by display name) with its status
// and issuer findings, reports issuer signatures that do not verify, matches
// keys to certificates, then gives each file that was not inspected a summary
// after those of the inputs ("Not inspected: " and the reason, no format) and
// a finding ("file-not-inspected", an error, for a file in error;
// "password-required", a warning, for one waiting for its password, whose
// reason is "Enter the PFX password to inspect this file." until one was
// tried), sorts the findings by severity (stable), counts them and sets the
// verdict: "error" with "Problems need attention. Review findings and files
// that were not inspected." when an error is counted, else "warning" with
// "Warnings need review. Some checks or files may be incomplete." when a
// warning is, else "info" with "Open certificate files to start." for an
// empty pool, else "ok" with "No problems found in the provided files.".
//
// `generatedAt` is `now` truncated to a whole second; all comparisons and
// day counts use `now` exactly. The result shares nothing mutable with the
// inputs. Inputs without a parse result count as empty files.
//
// The signature checks and descriptions are spread over the worker threads
// (workers.h); the result is the same for any number of threads. With a
// `cache`, signature outcomes and the time-independent parts of the
// descriptions are taken from it where present and stored in it where not,
// and what this analysis did not use is dropped from it (cache.h): the result
// is the same as without one.
Analysis Analyze(const std::vector<Input>& inputs, Instant now, int64_t expiringSoonDays,
                 const std::vector<NotInspected>& notInspected = {},
                 AnalysisCache* cache = nullptr);

}  // namespace olvanta::certs
