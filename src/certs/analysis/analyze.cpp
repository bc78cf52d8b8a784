#include "certs/analysis/analyze.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "certs/analysis/describe.h"
#include "certs/analysis/pool.h"
#include "certs/analysis/workers.h"
#include "certs/base/text.h"
#include "certs/x509/algorithms.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {
namespace {

// Appends one finding to the analysis under construction.
using AddFinding = std::function<void(Severity severity, std::string code, std::string title,
                                      std::string detail, std::string certificateId)>;

const Parsed& parsedOf(const Input& in) {
  static const Parsed kEmpty;
  return in.parsed ? *in.parsed : kEmpty;
}

// The bundle-order check of one file: a PEM or DER file with two or more
// certificates should list each certificate before the one that issued it.
// The pool's relations only remember the signature checks made.
void checkOrder(const std::string& name, const Parsed& parsed, Relations& rel,
                const AddFinding& add) {
  const auto& certs = parsed.certificates;
  if (certs.size() < 2) return;
  if (parsed.format == Format::kPkcs7 || parsed.format == Format::kPkcs12) return;
  for (std::size_t i = 0; i + 1 < certs.size(); ++i) {
    if (!rel.SignedBy(*certs[i], *certs[i + 1])) {
      add(Severity::kInfo, "bundle-order", "Bundle order: " + name,
          "Certificates are not ordered from the end-entity certificate up to its issuers. Many "
          "servers expect leaf first, then intermediates. Exporting a PEM chain writes the "
          "correct order.",
          "");
      return;
    }
  }
}

// "shop (End entity)".
std::string label(const CertificateInfo& c) {
  return c.subjectName + " (" + c.role + ")";
}

// A key that was found but could not be loaded needs the user's attention;
// every other note is a remark.
Severity noteSeverity(NoteKind kind) {
  switch (kind) {
    case NoteKind::kEncryptedLegacyKey:
    case NoteKind::kEncryptedPkcs8Key:
      return Severity::kWarning;
    default:
      return Severity::kInfo;
  }
}

bool isWeakSignature(SignatureAlgorithm a) {
  return SignatureAlgorithmInfo(a).weak;
}

class Builder {
 public:
  // `set` is the pool of `inputs` and `rel` its relations (with `cache`).
  Builder(const std::vector<Input>& inputs, const std::vector<NotInspected>& notInspected,
          Instant now, int64_t soonDays, AnalysisCache* cache, const Set& set, Relations& rel)
      : inputs_(inputs),
        notInspected_(notInspected),
        now_(now),
        soonDays_(soonDays),
        cache_(cache),
        set_(set),
        rel_(rel) {}

  Analysis Run();

 private:
  void add(Severity severity, std::string code, std::string title, std::string detail,
           std::string certificateId) {
    a_.findings.push_back(
        {severity, std::move(code), std::move(title), std::move(detail), std::move(certificateId)});
  }
  const CertificateInfo& info(const CertPtr& c) const { return a_.certificates[rel_.Position(*c)]; }

  // Why the issuer of `cert`, whose issuer search was cut, is not known.
  std::string notChecked(const Certificate& cert) const {
    return std::to_string(rel_.Candidates(cert)) +
           " provided certificates carry its name, more than are tried for one certificate; " +
           std::to_string(rel_.Tries()) +
           " of them were checked and none signed this certificate, the others were not checked.";
  }

  void describeCertificates();
  void summariseFiles();
  void certificateFindings();
  // The chain from the pooled certificate at `end`, with its findings
  // appended to `findings`. Reads only what Resolve and describeCertificates
  // made, so chains are built on the worker threads.
  Chain chain(std::size_t end, std::vector<Finding>& findings) const;
  void chains();
  void signatureMismatches();
  void keys();
  void filesNotInspected();
  void verdict();

  const std::vector<Input>& inputs_;
  const std::vector<NotInspected>& notInspected_;
  Instant now_;
  int64_t soonDays_;
  AnalysisCache* cache_;
  const Set& set_;
  // Every signature check of this analysis, made once.
  Relations& rel_;
  // a_.certificates[i] describes set_.certs[i].
  Analysis a_;
};

// The length of the runs into which the work on `n` items is cut for the
// worker threads: a few runs per thread, 16 to 256 items each (pools of a
// few dozen certificates are cut too, so that they go through the joining
// of runs as large ones do).
std::size_t runLength(std::size_t n) {
  return std::clamp<std::size_t>(n / (4 * WorkerCount()), 16, 256);
}

// A chain end with what orders it.
struct EndKey {
  bool isCA;
  std::string_view name;  // subjectName
  std::size_t pos;
};

// std::stable_sort on the worker threads: parts sorted apart, then merged
// in pairs (std::merge keeps the left part's elements first among equals),
// so the order is that of one std::stable_sort.
template <class T, class Less>
void stableSortOnWorkers(std::vector<T>& v, const Less& less) {
  const std::size_t n = v.size();
  std::size_t parts = 1;
  // Pools of a few dozen ends are cut too, so that they go the same way.
  while (parts * 2 <= WorkerCount() && parts < 16 && n / (parts * 2) >= 16)
    parts *= 2;
  if (parts == 1) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  std::vector<std::size_t> bound(parts + 1);
  for (std::size_t k = 0; k <= parts; ++k)
    bound[k] = k * n / parts;
  const auto at = [](std::vector<T>& x, std::size_t i) {
    return x.begin() + static_cast<std::ptrdiff_t>(i);
  };
  ParallelForItems(n, parts, [&](std::size_t k) {
    std::stable_sort(at(v, bound[k]), at(v, bound[k + 1]), less);
  });
  std::vector<T> merged(n);
  for (std::size_t width = 1; width < parts; width *= 2) {
    ParallelForItems(n, parts / (2 * width), [&](std::size_t p) {
      const std::size_t lo = bound[2 * width * p], mid = bound[2 * width * p + width],
                        hi = bound[2 * width * (p + 1)];
      std::merge(at(v, lo), at(v, mid), at(v, mid), at(v, hi), at(merged, lo), less);
    });
    v.swap(merged);
  }
}

// Runs fn(i, findings) for every i in [0, n) on the worker threads and
// appends the findings to `out` in the order of i, as a loop would.
template <class Fn>
void findingsInOrder(std::size_t n, std::vector<Finding>& out, const Fn& fn, std::size_t room = 0) {
  const std::size_t run = runLength(n);
  std::vector<std::vector<Finding>> runs((n + run - 1) / run);
  ParallelForItems(n, runs.size(), [&](std::size_t r) {
    for (std::size_t i = r * run, end = std::min(n, i + run); i < end; ++i)
      fn(i, runs[r]);
  });
  // Room for all of them (and `room` more) at once, and each run let go
  // once it is moved: the runs and a growing `out` are never both held
  // whole.
  std::size_t total = out.size() + room;
  for (const std::vector<Finding>& run : runs)
    total += run.size();
  out.reserve(total);
  for (std::vector<Finding>& run : runs) {
    std::move(run.begin(), run.end(), std::back_inserter(out));
    run = {};
  }
}

Analysis Builder::Run() {
  a_.tool = std::string(kToolName);
  a_.generatedAt = now_.TruncateToSecond();
  a_.expiringSoonDays = soonDays_;
  a_.limitations.assign(kLimitations.begin(), kLimitations.end());
  rel_.Resolve();
  describeCertificates();
  summariseFiles();
  certificateFindings();
  chains();
  signatureMismatches();
  keys();
  filesNotInspected();
  SortFindings(a_.findings);
  a_.counts = CountFindings(a_.findings);
  verdict();
  return std::move(a_);
}

void Builder::describeCertificates() {
  const std::vector<CertPtr>& certs = set_.certs;
  const std::size_t n = certs.size();
  a_.certificates.resize(n);
  // New descriptions go to the cache in batches, one per run of
  // certificates, each made on one worker thread and merged afterwards; a
  // cache that keeps no descriptions is left out.
  AnalysisCache* const store = cache_ && cache_->KeepsDescriptions() ? cache_ : nullptr;
  const std::size_t run = runLength(n);
  std::vector<AnalysisCache::DescriptionBatch> made(store ? (n + run - 1) / run : 0);
  if (store) store->ReserveDescriptions(n);
  const std::uint32_t generation = store ? store->Generation() : 0;
  ParallelForItems(n, (n + run - 1) / run, [&](std::size_t r) {
    for (std::size_t i = r * run, end = std::min(n, i + run); i < end; ++i) {
      const Certificate& c = *certs[i];
      CertificateInfo& d = a_.certificates[i];
      // Each certificate has its own key: marking it used touches no other
      // thread's entry.
      if (const CertificateInfo* kept = store ? store->UseDescription(rel_.CertKey(i)) : nullptr) {
        d = *kept;
        d.daysRemaining = DaysRemaining(d.notAfter, now_);
        d.validity = ValidityAt(d.notBefore, d.notAfter, now_, soonDays_);
      } else {
        d = Describe(c, now_, soonDays_, rel_.SelfSignedAt(i));
        if (store) {
          CertificateInfo kept = d;
          kept.daysRemaining = 0;
          kept.validity = {};
          made[r].Put(rel_.CertKey(i), std::move(kept), generation);
        }
      }
      d.sources = set_.Sources(i);
    }
  });
  for (AnalysisCache::DescriptionBatch& batch : made)
    store->Merge(batch);
}

void Builder::summariseFiles() {
  const AddFinding addFinding = [this](Severity s, std::string code, std::string title,
                                       std::string detail, std::string id) {
    add(s, std::move(code), std::move(title), std::move(detail), std::move(id));
  };
  for (const Input& in : inputs_) {
    const Parsed& p = parsedOf(in);
    a_.files.push_back({in.name, p.format, static_cast<int64_t>(p.certificates.size()),
                        static_cast<int64_t>(p.keys.size()), NoteTexts(p.notes), p.protection});
    for (const Note& note : p.notes)
      add(noteSeverity(note.kind), "file-note", in.name, note.text, "");
    checkOrder(in.name, p, rel_, addFinding);
  }
}

void Builder::certificateFindings() {
  findingsInOrder(set_.certs.size(), a_.findings, [this](std::size_t i, std::vector<Finding>& out) {
    const Certificate* cert = set_.certs[i].get();
    const CertificateInfo& c = a_.certificates[i];
    auto add = [&out](Severity severity, std::string code, std::string title, std::string detail,
                      std::string certificateId) {
      out.push_back({severity, std::move(code), std::move(title), std::move(detail),
                     std::move(certificateId)});
    };
    auto l = [&c] { return label(c); };
    if (c.validity == Validity::kExpired) {
      add(Severity::kError, "expired", "Expired: " + l(),
          "Expired on " + DateMinuteText(c.notAfter) + " UTC (" + std::to_string(-c.daysRemaining) +
              " days ago).",
          c.id);
    } else if (c.validity == Validity::kExpiringSoon) {
      add(Severity::kWarning, "expiring-soon", "Expires soon: " + l(),
          "Expires on " + DateMinuteText(c.notAfter) + " UTC, in " +
              std::to_string(c.daysRemaining) + " days.",
          c.id);
    } else if (c.validity == Validity::kNotYetValid) {
      add(Severity::kError, "not-yet-valid", "Not yet valid: " + l(),
          "Valid from " + DateMinuteText(c.notBefore) +
              " UTC. Check the system clock or the certificate dates.",
          c.id);
    }
    const PublicKey& pub = cert->PublicKeyValue();
    if (pub.kind == PublicKeyKind::kRsa) {
      const int64_t bits = BitLength(pub.rsaModulus);
      if (bits < 2048)
        add(Severity::kWarning, "weak-key", "Weak key: " + l(),
            "RSA " + std::to_string(bits) +
                "-bit keys are below the 2048-bit minimum accepted by current browsers and CAs.",
            c.id);
    }
    const SignatureAlgorithm alg = cert->SigAlg();
    if (!c.selfSigned && isWeakSignature(alg))
      add(Severity::kWarning, "weak-signature", "Weak signature: " + l(),
          c.signatureAlgorithm + " signatures are rejected by modern clients.", c.id);
    if (alg == SignatureAlgorithm::kMd2Rsa || alg == SignatureAlgorithm::kMd5Rsa)
      add(Severity::kError, "signature-unverified", "Signature not verified: " + l(),
          c.signatureAlgorithm +
              " cannot be verified by this application. This certificate is not accepted as a "
              "verified issuer or self-signed root.",
          c.id);
    else if (UnverifiableKey(pub))
      add(Severity::kError, "signature-unverified", "Signature not verified: " + l(),
          "Signatures of RSA keys with a public exponent of more than " +
              std::to_string(crypto::kMaxRsaExponentBits) +
              " bits cannot be verified by this application. This certificate is not accepted as "
              "a verified issuer or self-signed root.",
          c.id);
  });
}

void Builder::chains() {
  // The chain ends: pooled certificates that are nobody's issuer
  // (self-signed ones mark nothing through themselves), in pool order.
  const std::size_t n = set_.certs.size();
  std::vector<char> used(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!rel_.SelfSignedAt(i))
      if (const std::size_t issuer = rel_.IssuerAt(i); issuer != Relations::npos) used[issuer] = 1;
  std::vector<EndKey> endList;
  for (std::size_t i = 0; i < n; ++i)
    if (!used[i]) endList.push_back({a_.certificates[i].isCA, a_.certificates[i].subjectName, i});
  stableSortOnWorkers(endList, [](const EndKey& a, const EndKey& b) {
    if (a.isCA != b.isCA) return !a.isCA;
    return a.name < b.name;  // bytes of the UTF-8 text
  });
  // The stages after this one add at most a finding per certificate
  // without an issuer, per key (or the one without keys) and per file not
  // inspected: room for them too, so that the findings are not moved again.
  std::size_t later = set_.keys.size() + 1 + notInspected_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (!rel_.SelfSignedAt(i) && rel_.IssuerAt(i) == Relations::npos) ++later;
  const std::size_t ends = endList.size();
  a_.chains.resize(ends);
  // Each chain's findings are moved straight to their place among the
  // findings, so that they are never held twice: a first pass counts them
  // (what it makes is dropped), the second makes the chains and findings
  // again and puts them in place.
  const std::size_t run = runLength(ends);
  const std::size_t runs = (ends + run - 1) / run;
  std::vector<std::size_t> at(ends + 1);
  ParallelForItems(ends, runs, [&](std::size_t r) {
    std::vector<Finding> found;
    for (std::size_t k = r * run, end = std::min(ends, k + run); k < end; ++k) {
      found.clear();
      (void)chain(endList[k].pos, found);
      at[k + 1] = found.size();
    }
  });
  at[0] = a_.findings.size();
  for (std::size_t k = 0; k < ends; ++k)
    at[k + 1] += at[k];
  a_.findings.reserve(at[ends] + later);
  a_.findings.resize(at[ends]);
  std::atomic<bool> same{true};
  ParallelForItems(ends, runs, [&](std::size_t r) {
    std::vector<Finding> found;
    for (std::size_t k = r * run, end = std::min(ends, k + run); k < end; ++k) {
      found.clear();
      a_.chains[k] = chain(endList[k].pos, found);
      if (found.size() != at[k + 1] - at[k]) {
        same.store(false, std::memory_order_relaxed);
        continue;
      }
      std::move(found.begin(), found.end(),
                a_.findings.begin() + static_cast<std::ptrdiff_t>(at[k]));
    }
  });
  if (same.load()) return;
  // The two passes disagree (they cannot: chain reads only what is fixed by
  // now); make the findings the plain way rather than trust either.
  a_.findings.resize(at[0]);
  findingsInOrder(
      ends, a_.findings,
      [&](std::size_t k, std::vector<Finding>& out) { a_.chains[k] = chain(endList[k].pos, out); },
      later);
}

Chain Builder::chain(std::size_t end, std::vector<Finding>& findings) const {
  auto add = [&findings](Severity severity, std::string code, std::string title, std::string detail,
                         std::string certificateId) {
    findings.push_back(
        {severity, std::move(code), std::move(title), std::move(detail), std::move(certificateId)});
  };
  auto info = [this](std::size_t pos) -> const CertificateInfo& { return a_.certificates[pos]; };
  bool cut = false;
  const std::vector<std::size_t> certs = ChainPositions(rel_, end, &cut);
  const std::size_t n = certs.size();
  const CertificateInfo& e = info(end);
  Chain ch;
  const std::string& leafId = e.id;
  ch.name = e.subjectName;
  ch.links.reserve(n);
  for (std::size_t c : certs)
    ch.links.push_back({c});
  if (KeyPtr k = KeyFor(set_, *set_.certs[end])) ch.keyId = KeyID(k->Public());

  const CertificateInfo& last = info(certs.back());
  if (cut) {
    ch.status = ChainStatus::kRootNotProvided;
    ch.summary = "The chain is longer than " + std::to_string(kMaxChainLength) +
                 " certificates, the most that are followed; it is cut after " +
                 Quote(last.subjectName) + ", whose issuer " + Quote(last.issuerName) +
                 " was provided but is not listed.";
    add(Severity::kWarning, "chain-too-long", "Chain too long: " + ch.name, ch.summary, leafId);
  } else if (!last.selfSigned && rel_.SearchCutAt(certs.back())) {
    // Too many candidates of the issuer's name to try them all: the chain
    // ends where its issuer is unknown, which is not the same as missing.
    const std::string why = " was not determined: " + notChecked(*set_.certs[certs.back()]);
    if (n == 1) {
      ch.status = ChainStatus::kIssuerMissing;
      ch.summary = "The issuer " + Quote(last.issuerName) + why;
      add(Severity::kWarning, "issuer-missing", "Missing issuer: " + ch.name, ch.summary, leafId);
    } else {
      ch.status = ChainStatus::kRootNotProvided;
      ch.summary = "Chain of " + std::to_string(n) + " certificates ends at " +
                   Quote(last.subjectName) + "; its issuer " + Quote(last.issuerName) + why;
      add(Severity::kOk, "chain-to-intermediate", "Chain linked: " + ch.name, ch.summary, leafId);
    }
  } else if (last.selfSigned && n == 1 && !last.isCA) {
    ch.status = ChainStatus::kSelfSigned;
    ch.summary = "Self-signed certificate. Clients trust it only if it is installed explicitly.";
    add(Severity::kInfo, "self-signed", "Self-signed: " + ch.name, ch.summary, leafId);
  } else if (last.selfSigned && n == 1) {
    ch.status = ChainStatus::kRootOnly;
    ch.summary = "A root certificate on its own.";
  } else if (last.selfSigned) {
    ch.status = ChainStatus::kComplete;
    ch.summary = "Complete chain of " + std::to_string(n) + " certificates up to the root " +
                 Quote(last.subjectName) + " provided in your files. Trust is not evaluated.";
    add(Severity::kOk, "chain-complete", "Chain complete: " + ch.name, ch.summary, leafId);
  } else if (n == 1) {
    ch.status = ChainStatus::kIssuerMissing;
    ch.summary = "The issuer " + Quote(last.issuerName) +
                 " was not provided. An intermediate certificate is probably missing; servers "
                 "must send it with the certificate.";
    add(Severity::kWarning, "issuer-missing", "Missing issuer: " + ch.name, ch.summary, leafId);
  } else {
    ch.status = ChainStatus::kRootNotProvided;
    ch.summary = "Chain of " + std::to_string(n) + " certificates ends at " +
                 Quote(last.subjectName) + "; its issuer " + Quote(last.issuerName) +
                 " was not provided. This is normal when the root is already in the client "
                 "trust store.";
    add(Severity::kOk, "chain-to-intermediate", "Chain linked: " + ch.name, ch.summary, leafId);
  }

  for (std::size_t i = 1; i < n; ++i) {
    const CertificateInfo& issuer = info(certs[i]);
    if (issuer.isCA) continue;
    add(Severity::kWarning, "issuer-not-ca", "Issuer is not marked as a CA: " + issuer.subjectName,
        "It signed " + info(certs[i - 1]).subjectName +
            " but lacks the CA basic constraint; clients will reject this chain.",
        issuer.id);
  }

  for (std::size_t i = 1; i < n; ++i) {
    const CertificateInfo& issuer = info(certs[i]);
    if (issuer.notAfter < e.notAfter && now_ < issuer.notAfter) {
      add(Severity::kInfo, "issuer-expires-first",
          "Issuer expires before the certificate: " + issuer.subjectName,
          "The chain stops being valid on " + DateText(issuer.notAfter) + " UTC, before " +
              e.subjectName + " expires.",
          issuer.id);
      break;
    }
  }
  return ch;
}

void Builder::signatureMismatches() {
  for (std::size_t i = 0; i < set_.certs.size(); ++i) {
    const CertPtr& c = set_.certs[i];
    if (rel_.SelfSignedAt(i) || rel_.IssuerAt(i) != Relations::npos) continue;
    if (rel_.SearchCutAt(i)) {
      add(Severity::kWarning, "issuer-not-checked", "Issuer not checked: " + info(c).subjectName,
          "Its issuer " + Quote(info(c).issuerName) + " was not determined: " + notChecked(*c),
          info(c).id);
      continue;
    }
    CertPtr named;  // the first other certificate, in pool order, with the issuer's name
    for (std::size_t j : rel_.WithSubject(c->Issuer().der)) {
      if (j != i) {
        named = set_.certs[j];
        break;
      }
    }
    if (!named) continue;
    const SignatureCheck r = rel_.Check(*c, *named);
    if (r != SignatureCheck::kFailed) continue;  // insecure or unsupported: nothing to report
    add(Severity::kError, "signature-mismatch",
        "Issuer signature does not verify: " + info(c).subjectName,
        "A certificate named " + Quote(info(named).subjectName) +
            " was provided, but it did not sign this certificate. It may be a different "
            "generation of the issuer.",
        info(c).id);
  }
}

void Builder::keys() {
  for (const KeyPtr& k : set_.keys) {
    const PublicKey pub = k->Public();
    Key rec;
    rec.id = KeyID(pub);
    rec.description = KeyDescription(pub).description;
    rec.source = set_.keySrc.at(rec.id);
    const CertificateInfo* match = nullptr;
    for (const CertPtr& c : set_.certs) {
      if (SamePublicKey(pub, c->PublicKeyValue())) {
        match = &info(c);
        break;
      }
    }
    if (match) {
      rec.certificateId = match->id;
      rec.matched = true;
      add(Severity::kOk, "key-match", "Private key matches: " + match->subjectName,
          "The " + rec.description + " private key from " + rec.source +
              " belongs to this certificate.",
          match->id);
    } else if (!set_.certs.empty()) {
      add(Severity::kError, "key-mismatch", "Private key matches no certificate",
          "The " + rec.description + " private key from " + rec.source +
              " does not belong to any provided certificate.",
          "");
    } else {
      add(Severity::kInfo, "key-only", "Private key without certificate",
          "Add the certificate to check that it matches the " + rec.description +
              " private key from " + rec.source + ".",
          "");
    }
    a_.keys.push_back(std::move(rec));
  }
  if (set_.keys.empty() && !set_.certs.empty())
    add(Severity::kInfo, "no-key", "No private key provided",
        "Key\u2013certificate matching was not checked. Add a .key, .pem or .pfx file containing "
        "the private key to check it.",
        "");
}

void Builder::filesNotInspected() {
  for (const NotInspected& f : notInspected_) {
    const bool isError = f.state != FileState::kPassword;
    std::string reason = f.reason;
    if (!isError && reason.empty()) reason = "Enter the PFX password to inspect this file.";
    FileSummary summary;
    summary.name = f.name;
    summary.notes.push_back("Not inspected: " + reason);
    a_.files.push_back(std::move(summary));
    add(isError ? Severity::kError : Severity::kWarning,
        isError ? "file-not-inspected" : "password-required", "File not inspected: " + f.name,
        std::move(reason), "");
  }
}

void Builder::verdict() {
  if (a_.counts.count(Severity::kError)) {
    a_.verdict = Severity::kError;
    a_.verdictText = "Problems need attention. Review findings and files that were not inspected.";
  } else if (a_.counts.count(Severity::kWarning)) {
    a_.verdict = Severity::kWarning;
    a_.verdictText = "Warnings need review. Some checks or files may be incomplete.";
  } else if (set_.certs.empty() && set_.keys.empty()) {
    a_.verdict = Severity::kInfo;
    a_.verdictText = "Open certificate files to start.";
  } else {
    a_.verdict = Severity::kOk;
    a_.verdictText = "No problems found in the provided files.";
  }
}

}  // namespace

Analysis Analyze(const std::vector<Input>& inputs, Instant now, int64_t expiringSoonDays,
                 const std::vector<NotInspected>& notInspected, AnalysisCache* cache) {
  if (expiringSoonDays < 1) expiringSoonDays = kDefaultExpiringSoonDays;
  // The pool and relations of the same inputs are taken over from the
  // analysis before; they make exactly the cache entries it used, so
  // nothing is swept then.
  AnalysisCache::Pool* kept = cache ? cache->KeptPool(inputs) : nullptr;
  std::unique_ptr<AnalysisCache::Pool> made;
  if (!kept) {
    if (cache) cache->KeepPool(nullptr);  // never two pools at once
    made = std::make_unique<AnalysisCache::Pool>();
    made->set = std::make_unique<Set>(NewSet(inputs));
    made->relations = std::make_unique<Relations>(*made->set, cache);
  }
  AnalysisCache::Pool& pool = kept ? *kept : *made;
  if (cache) cache->Begin();
  Analysis a =
      Builder(inputs, notInspected, now, expiringSoonDays, cache, *pool.set, *pool.relations).Run();
  if (cache && !kept) {
    cache->Sweep();
    made->inputs = inputs;
    cache->KeepPool(std::move(made));
  }
  return a;
}

}  // namespace olvanta::certs
