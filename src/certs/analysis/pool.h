// The pool of distinct certificates and private keys of a workspace, and the
// chain relations on it: which key belongs to a certificate, who issued a
// certificate, the chain from a certificate upward and the chain ends.
//
// Chains are built only from pooled certificates; no trust store and no
// network take part, and validity dates only break ties between issuers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "certs/keys/keys.h"
#include "certs/read/parsed.h"
#include "certs/x509/certificate.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {

// The pool. Built once by NewSet and read-only afterwards; it shares the
// certificate and key objects of the inputs (first occurrence) read-only.
struct Set {
  // Every distinct certificate (by CertificateID) once, in first-seen order:
  // inputs in order, certificates in file order.
  std::vector<CertPtr> certs;
  // Every distinct private key (by KeyID of its public half) once, in
  // first-seen order.
  std::vector<KeyPtr> keys;
  // Per key identifier: the name of the first input holding the key.
  std::map<std::string, std::string> keySrc;

  // The names of the inputs holding certs[pos], each name once (exact
  // comparison), in first-seen order.
  std::vector<std::string> Sources(std::size_t pos) const;

  // The sources of certs[pos] are names[sourceOf[k]] for k in
  // [sourceStart[pos], sourceStart[pos + 1]): a few bytes per certificate
  // instead of a list of texts each (NewSet makes them).
  std::vector<std::string> names;          // the distinct input names
  std::vector<std::uint32_t> sourceStart;  // certs.size() + 1 offsets into sourceOf
  std::vector<std::uint32_t> sourceOf;     // positions in names
};

// Builds the pool of `inputs` (in load order). Inputs without a parse result
// contribute nothing.
Set NewSet(const std::vector<Input>& inputs);

// The first pooled key whose public half equals `cert`'s public key
// (SamePublicKey), or nullptr.
KeyPtr KeyFor(const Set& set, const Certificate& cert);

// True when `cert`'s issuer name has exactly the DER bytes of `candidate`'s
// subject name and `cert`'s signature verifies under `candidate`'s public
// key. Nothing else about the candidate is looked at.
bool signedBy(const Certificate& cert, const Certificate& candidate);

class AnalysisCache;

// How many of a certificate's same-named candidate issuers are tried when
// none of them verifies its signature. Every candidate that fails counts, also
// one that fails without a verification (a key of another family) and one
// whose outcome comes from an AnalysisCache, so the bound does not depend on
// threads or caches. A certificate that may need more tries than
// kMinCandidateTries counts as "crowded"; each certificate gets
// kCandidateBudget / (crowded certificates of the pool) tries, at least
// kMinCandidateTries and at most kMaxCandidateTries. A certificate with at
// most kMinCandidateTries other certificates of its issuer's name (renewals,
// cross-signed copies) is therefore always searched in full, and the failed
// tries of one pool stay below max(kCandidateBudget, kMinCandidateTries × the
// pool's size) instead of growing with the square of the pool.
inline constexpr std::size_t kMinCandidateTries = 4;
inline constexpr std::size_t kMaxCandidateTries = 128;
inline constexpr std::size_t kCandidateBudget = 8192;

// The signature checks on one pool, each verification made at most once:
// the self-signed test of every pooled certificate, the checks asked of
// Check and SignedBy, and the chosen issuer of every pooled certificate, with
// each key prepared for verification once, when first needed. The pooled
// certificates are indexed by the DER of their subject names, so an issuer
// search looks only at the certificates that carry the issuer's name, in the
// order of the choice (latest end date first), and stops at the first that
// verifies; a signature no key can verify (Verifiable) needs no search.
//
// An issuer search stops after Tries() failed candidates. When a certificate
// has more candidates than that, the ones whose subject key identifier
// equals the certificate's authority key identifier are tried first (in the
// order of the choice), then the others; if the tries run out before one
// verifies, the search is cut (SearchCut): no issuer is chosen, and nothing
// is known about the candidates left untried.
//
// What it keeps grows with the pool, not with the checks an issuer search
// makes: of those it remembers only the one against the first other
// certificate with the issuer's name, which the signature-mismatch stage
// asks for. Answers that need no verification (CheckWithoutVerifying) are
// not stored.
//
// With an AnalysisCache, every verification outcome is looked up there first
// and stored there when made. Resolve makes the self-signed tests and issuer
// searches of the whole pool at once on the worker threads (ParallelFor);
// the answers are the same as those made one by one.
//
// Answers are those of IsSelfSigned, CheckSignature and signedBy. Built for
// one analysis or one conversion and dropped with it; it refers to `set`
// (and `cache`), which must outlive it and stay unchanged except through it.
// Not safe for concurrent use.
class Relations {
 public:
  explicit Relations(const Set& set, AnalysisCache* cache = nullptr);
  ~Relations();
  Relations(const Relations&) = delete;
  Relations& operator=(const Relations&) = delete;

  const Set& set() const { return set_; }

  // The position in set().certs of `cert` (that very object, or the pooled
  // certificate with the same DER); npos for certificates not in the pool.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t Position(const Certificate& cert) const;

  // Positions in set().certs of the certificates whose subject name has
  // exactly the DER `name`, in pool order; empty when there are none.
  const std::vector<std::size_t>& WithSubject(ByteView name) const;

  // The self-signed test and the issuer of every pooled certificate, made
  // on the worker threads; later calls answer from what it found.
  void Resolve();

  // IsSelfSigned(cert).
  bool SelfSigned(const Certificate& cert);
  // CheckSignature of `cert`'s signature under `candidate`'s public key.
  SignatureCheck Check(const Certificate& cert, const Certificate& candidate);
  // signedBy(cert, candidate).
  bool SignedBy(const Certificate& cert, const Certificate& candidate);

  // The failed candidates an issuer search of this pool may try.
  std::size_t Tries() const { return tries_; }
  // The signature verifications made so far (outcomes taken from the cache
  // and answers that need no verification are not counted).
  std::size_t Verifications() const { return verifications_.load(std::memory_order_relaxed); }
  // True when the issuer search of the pooled `cert` (which Issuer has
  // made) ran out of tries before a candidate verified, with candidates
  // left untried.
  bool SearchCut(const Certificate& cert) const;
  // The number of other pooled certificates whose subject name is `cert`'s
  // issuer name.
  std::size_t Candidates(const Certificate& cert) const;
  // What Resolve found for the pooled certificate at `pos`: whether it is
  // self-signed, the position of its issuer (npos when none was found, and
  // for a self-signed certificate, whose issuer is not searched) and whether
  // its search was cut. Only after Resolve; these read and change nothing, so
  // they may be called from many threads at once while no other member is.
  bool SelfSignedAt(std::size_t pos) const { return self_[pos] == 1; }
  std::size_t IssuerAt(std::size_t pos) const {
    return issuer_[pos] < 0 ? npos : static_cast<std::size_t>(issuer_[pos]);
  }
  bool SearchCutAt(std::size_t pos) const { return cut_[pos]; }

  // The AnalysisCache key (CertKey) of the certificate at `pos`; only with a
  // cache.
  const std::array<std::uint8_t, 32>& CertKey(std::size_t pos) const { return certKeys_[pos]; }

 private:
  friend CertPtr Issuer(Relations& rel, const Certificate& cert);

  // The certificates with one subject name: in pool order, and in the order
  // of the issuer choice (notAfter descending, pool order among equals).
  struct Named {
    std::vector<std::size_t> inPool;
    std::vector<std::size_t> sortedByEnd;  // only for two or more
    const std::vector<std::size_t>& byEnd() const {
      return inPool.size() < 2 ? inPool : sortedByEnd;
    }
  };
  // What one search found, and the outcomes it made that the cache lacks.
  struct Found;

  const SignatureKey& keyAt(std::size_t pos);
  // The verification of `cert` (pooled at `c`, or npos) under the pooled `d`,
  // through the cache; `found` collects what the cache should learn (null:
  // store at once).
  SignatureCheck verify(const Certificate& cert, std::size_t c, std::size_t d, Found* found);
  // Check of the pooled `c` (npos: not pooled) under the pooled `d`; stored
  // when `keep` is true.
  SignatureCheck check(const Certificate& cert, std::size_t c, std::size_t d, bool keep);
  bool selfSigned(std::size_t pos, Found* found);
  // The issuer search of `cert` (pooled at `pos`, or npos).
  void search(const Certificate& cert, std::size_t pos, Found& found);
  // Takes in what a search found (requires no search running): into this
  // object's members (learnFound) and into the cache (learnMade).
  void learn(std::size_t pos, Found& found);
  void learnFound(std::size_t pos, const Found& found);
  void learnMade(const Found& found);

  const Set& set_;
  AnalysisCache* cache_;
  std::unordered_map<std::string_view, Named> bySubject_;
  std::unordered_map<const Certificate*, std::size_t> position_;
  std::vector<std::unique_ptr<SignatureKey>> keys_;     // prepared on first use
  std::unique_ptr<std::once_flag[]> keyOnce_;           // one per key, for Resolve's threads
  std::vector<std::array<std::uint8_t, 32>> certKeys_;  // AnalysisCache::CertKey; with a cache
  std::vector<std::int64_t> issuer_;                    // -2 not yet known, -1 none, else position
  std::vector<std::int8_t> self_;                       // -1 not yet known, else 0 or 1
  std::vector<bool> cut_;
  std::size_t tries_ = kMaxCandidateTries;
  std::atomic<std::size_t> verifications_{0};
  std::unordered_map<std::uint64_t, SignatureCheck> checks_;  // by cert * size + candidate
};

// The relations below come in two forms with the same answers: on a Set,
// making their signature checks for that one call, and on a Relations,
// sharing them with every other call on it.

// The issuer of `cert` among the pooled certificates: of the certificates
// other than `cert` (by DER) for which signedBy holds, the first in pool
// order, replaced by a later one only when that one's notAfter is strictly
// later. nullptr when none qualifies.
CertPtr Issuer(const Set& set, const Certificate& cert);
CertPtr Issuer(Relations& rel, const Certificate& cert);

// The longest chain built: real chains have fewer than 10 links, and a pool
// crafted with a chain thousands deep under thousands of leaves would
// otherwise make every leaf's chain as deep.
inline constexpr std::size_t kMaxChainLength = 32;

// The chain from `cert` upward: `cert`, then issuer after issuer until a
// self-signed certificate, a certificate without a pooled issuer, an issuer
// already in the chain, or kMaxChainLength certificates (then `cut`, when
// given, is set: the last has an issuer that is not listed). At least one
// entry; never a repeat.
std::vector<CertPtr> ChainFrom(const Set& set, const CertPtr& cert);
std::vector<CertPtr> ChainFrom(Relations& rel, const CertPtr& cert, bool* cut = nullptr);
// The same chain from the pooled certificate at `pos`, as positions, from
// what Resolve found (SelfSignedAt, IssuerAt): safe on many threads at once
// like those.
std::vector<std::size_t> ChainPositions(const Relations& rel, std::size_t pos, bool* cut);

// The pooled certificates that are nobody's chosen Issuer (self-signed
// certificates mark nothing through themselves), in pool order.
std::vector<CertPtr> ends(const Set& set);
std::vector<CertPtr> ends(Relations& rel);

}  // namespace olvanta::certs
