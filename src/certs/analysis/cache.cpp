/*
 * Keeps signature-check outcomes and certificate descriptions in two hash maps, each entry stamped
 * with the generation that last used it. Begin raises the generation, the Put, Touch and Use calls
 * stamp entries with it, and Sweep erases entries whose stamp differs, so marking has to happen
 * between the two. One pool of earlier inputs is held beside the maps and handed back only for
 * matching inputs.
 */
#include "certs/analysis/cache.h"

#include <utility>

#include "certs/crypto/digest.h"

namespace olvanta::certs {

CacheKey AnalysisCache::CertKey(ByteView certDer) {
  return crypto::Sha256(certDer);
}

// The certificate part is a fixed 32 bytes, so the two parts cannot run into each other and the
// concatenation is unambiguous.
CacheKey AnalysisCache::CheckKey(const CacheKey& cert, ByteView candidateSpkiDer) {
  Bytes input(cert.begin(), cert.end());
  input.insert(input.end(), candidateSpkiDer.begin(), candidateSpkiDer.end());
  return crypto::Sha256(input);
}

std::optional<SignatureCheck> AnalysisCache::Check(const CacheKey& key) const {
  auto it = checks_.find(key);
  if (it == checks_.end()) return std::nullopt;
  return it->second.outcome;
}

void AnalysisCache::PutCheck(const CacheKey& key, SignatureCheck outcome) {
  checks_.insert_or_assign(key, CheckEntry{outcome, generation_});
}

// The pointer leads into the map's node: it survives rehashing, but not the erasure of its entry
// by Sweep or Clear.
const CertificateInfo* AnalysisCache::Description(const CacheKey& key) const {
  auto it = descriptions_.find(key);
  return it == descriptions_.end() ? nullptr : &it->second.info;
}

void AnalysisCache::PutDescription(const CacheKey& key, CertificateInfo info) {
  if (!keepDescriptions_) return;
  descriptions_.insert_or_assign(key, DescriptionEntry{std::move(info), generation_});
}

void AnalysisCache::TouchCheck(const CacheKey& key) {
  if (auto it = checks_.find(key); it != checks_.end()) it->second.used = generation_;
}

void AnalysisCache::TouchDescription(const CacheKey& key) {
  if (auto it = descriptions_.find(key); it != descriptions_.end()) it->second.used = generation_;
}

const CertificateInfo* AnalysisCache::UseDescription(const CacheKey& key) {
  auto it = descriptions_.find(key);
  if (it == descriptions_.end()) return nullptr;
  it->second.used = generation_;
  return &it->second.info;
}

std::optional<SignatureCheck> AnalysisCache::UseCheck(const CacheKey& key) {
  auto it = checks_.find(key);
  if (it == checks_.end()) return std::nullopt;
  it->second.used = generation_;
  return it->second.outcome;
}

void AnalysisCache::DescriptionBatch::Put(const CacheKey& key, CertificateInfo info,
                                          std::uint32_t generation) {
  entries_.insert_or_assign(key, DescriptionEntry{std::move(info), generation});
}

// Moves whole map nodes across. Inserting a node whose key is already stored would leave the old
// value in place, hence the separate assignment.
void AnalysisCache::Merge(DescriptionBatch& batch) {
  while (!batch.entries_.empty()) {
    auto node = batch.entries_.extract(batch.entries_.begin());
    auto it = descriptions_.find(node.key());
    if (it != descriptions_.end()) {
      it->second = std::move(node.mapped());
    } else {
      descriptions_.insert(std::move(node));
    }
  }
}

// Outdates every entry at once without visiting any: one stamped 4 stays at 4 while the generation
// becomes 5, and Sweep drops it unless it is marked again.
void AnalysisCache::Begin() {
  ++generation_;
}

void AnalysisCache::Sweep() {
  std::erase_if(checks_, [&](const auto& e) { return e.second.used != generation_; });
  std::erase_if(descriptions_, [&](const auto& e) { return e.second.used != generation_; });
}

AnalysisCache::Pool::Pool() = default;
AnalysisCache::Pool::~Pool() = default;

AnalysisCache::Pool* AnalysisCache::KeptPool(const std::vector<Input>& inputs) {
  if (!pool_ || pool_->inputs.size() != inputs.size()) return nullptr;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (pool_->inputs[i].parsed != inputs[i].parsed || pool_->inputs[i].name != inputs[i].name)
      return nullptr;
  return pool_.get();
}

// When descriptions are not kept, the pool passed in is destroyed on return.
void AnalysisCache::KeepPool(std::unique_ptr<Pool> pool) {
  pool_ = keepDescriptions_ ? std::move(pool) : nullptr;
}

void AnalysisCache::Clear() {
  checks_.clear();
  descriptions_.clear();
  pool_.reset();
}

}  // namespace olvanta::certs
