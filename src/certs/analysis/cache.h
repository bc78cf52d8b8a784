// What the analyses of one workspace keep from one to the next: the outcome
// of every signature check and the parts of every certificate's description
// that depend only on its bytes. Both are keyed by digests of the exact bytes
// involved, so an entry can only ever answer for the bytes it was made from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "certs/analysis/analysis.h"
#include "certs/analysis/pool.h"
#include "certs/base/bytes.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {

// A SHA-256 digest used as a cache key.
using CacheKey = std::array<std::uint8_t, 32>;

struct CacheKeyHash {
  std::size_t operator()(const CacheKey& k) const noexcept {
    std::size_t h;
    static_assert(sizeof h <= sizeof(CacheKey));
    __builtin_memcpy(&h, k.data(), sizeof h);  // the digest's bytes are already uniform
    return h;
  }
};

// A stored description and the analysis that last used it.
struct DescriptionEntry {
  CertificateInfo info;
  std::uint32_t used;
};

// The cache one workspace hands to each of its analyses (Analyze). Each
// analysis marks the entries it used and, when it ends, drops every entry it
// did not use: what the cache holds is bounded by the certificates of the
// latest analysis, and the entries of a file go with the first analysis
// after the file was removed. Not safe for concurrent use; an analysis
// reads it from its worker threads only while the analysis's own thread
// waits for them.
class AnalysisCache {
 public:
  // Without `keepDescriptions` only the signature checks are kept: a
  // description is neither stored nor found (for a workspace analysed once
  // or twice, where they would cost memory and save nothing).
  explicit AnalysisCache(bool keepDescriptions = true) : keepDescriptions_(keepDescriptions) {}
  AnalysisCache(const AnalysisCache&) = delete;
  AnalysisCache& operator=(const AnalysisCache&) = delete;

  // The key of a certificate: SHA-256 of its DER.
  static CacheKey CertKey(ByteView certDer);
  // The key of a signature check: SHA-256 of the signed certificate's key
  // (CertKey) followed by the DER of the candidate key's SubjectPublicKeyInfo.
  static CacheKey CheckKey(const CacheKey& cert, ByteView candidateSpkiDer);

  // The stored outcome of the check `key`, or nullopt. Lookups mark nothing
  // (TouchCheck does), so they may run on many threads at once while nothing
  // stores.
  std::optional<SignatureCheck> Check(const CacheKey& key) const;
  void PutCheck(const CacheKey& key, SignatureCheck outcome);  // stores, marks used

  // The stored description of the certificate `key` (its time-dependent
  // members daysRemaining and validity, and sources, are left default), or
  // nullptr. Marks nothing, like Check.
  const CertificateInfo* Description(const CacheKey& key) const;
  void PutDescription(const CacheKey& key, CertificateInfo info);  // stores, marks used
  void TouchCheck(const CacheKey& key);                            // marks a stored check used
  void TouchDescription(const CacheKey& key);  // marks a stored description used

  // Description and Check that also mark the entry used. Entries are marked
  // in place, so calls for different keys may run on many threads at once
  // while nothing stores; two calls for one key must not.
  const CertificateInfo* UseDescription(const CacheKey& key);
  std::optional<SignatureCheck> UseCheck(const CacheKey& key);

  // Descriptions gathered on one worker thread apart from the cache, and
  // taken in whole by Merge (no copy of a description is made there).
  class DescriptionBatch {
   public:
    void Put(const CacheKey& key, CertificateInfo info, std::uint32_t generation);
    bool empty() const { return entries_.empty(); }

   private:
    friend class AnalysisCache;
    std::unordered_map<CacheKey, DescriptionEntry, CacheKeyHash> entries_;
  };
  // A batch for the analysis under way (Put marks its entries used).
  std::uint32_t Generation() const { return generation_; }
  // Takes in every description of `batch`, replacing stored ones of the same
  // keys; `batch` is left empty.
  void Merge(DescriptionBatch& batch);
  // Room for `n` descriptions without rehashing.
  void ReserveDescriptions(std::size_t n) { descriptions_.reserve(n); }
  // Room for `n` more checks without rehashing.
  void ReserveChecks(std::size_t n) { checks_.reserve(checks_.size() + n); }

  // Starts an analysis: nothing is marked used.
  void Begin();
  // Ends it: drops every entry not marked since Begin.
  void Sweep();

  bool KeepsDescriptions() const { return keepDescriptions_; }
  // The pool of an analysis and its relations, kept for the next analysis:
  // they depend on nothing but the inputs, so an analysis given the very
  // same inputs (the same parse results, by identity, under the same names,
  // in the same order) takes them over instead of building them again. The
  // kept inputs hold their parse results, so none can be replaced by another
  // at the same address. Only a cache that keeps descriptions keeps a pool:
  // one that keeps none serves a workspace analysed once or twice, where the
  // pool would only hold memory while the report is written.
  struct Pool {
    std::vector<Input> inputs;
    std::unique_ptr<Set> set;
    std::unique_ptr<Relations> relations;  // on *set and this cache
    Pool();
    ~Pool();
  };
  // The kept pool when `inputs` are its inputs; null otherwise.
  Pool* KeptPool(const std::vector<Input>& inputs);
  // Keeps `pool` (replacing the one kept), or keeps none when null.
  void KeepPool(std::unique_ptr<Pool> pool);

  std::size_t Checks() const { return checks_.size(); }
  std::size_t Descriptions() const { return descriptions_.size(); }
  void Clear();

 private:
  struct CheckEntry {
    SignatureCheck outcome;
    std::uint32_t used;
  };
  bool keepDescriptions_ = true;
  std::uint32_t generation_ = 1;
  std::unordered_map<CacheKey, CheckEntry, CacheKeyHash> checks_;
  std::unordered_map<CacheKey, DescriptionEntry, CacheKeyHash> descriptions_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace olvanta::certs
