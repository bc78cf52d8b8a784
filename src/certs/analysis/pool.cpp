#include "certs/analysis/pool.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "certs/analysis/cache.h"
#include "certs/analysis/workers.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {

namespace {

// The first eight bytes of a SHA-256 digest are as good a hash as any.
struct DigestHash {
  std::size_t operator()(const std::array<std::uint8_t, 32>& d) const {
    std::uint64_t h = 0;
    std::memcpy(&h, d.data(), sizeof h);
    return static_cast<std::size_t>(h);
  }
};

}  // namespace

Set NewSet(const std::vector<Input>& inputs) {
  Set s;
  std::size_t total = 0;
  for (const Input& in : inputs)
    if (in.parsed) total += in.parsed->certificates.size();
  // Distinct certificates by the SHA-256 of their DER (what CertificateID
  // writes in hex), and for each occurrence the pooled position and the
  // input's name; both only while the pool is made.
  std::unordered_map<std::array<std::uint8_t, 32>, std::uint32_t, DigestHash> position;
  position.reserve(total);
  std::unordered_map<std::string_view, std::uint32_t> nameAt;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held;  // (position, name)
  std::vector<std::uint32_t> lastInput;  // per position: 1 + the last input that held it
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    const Input& in = inputs[f];
    if (!in.parsed) continue;
    auto [named, newName] = nameAt.try_emplace(in.name, static_cast<std::uint32_t>(s.names.size()));
    if (newName) s.names.push_back(in.name);
    for (const CertPtr& c : in.parsed->certificates) {
      auto [it, inserted] =
          position.try_emplace(c->Sha256(), static_cast<std::uint32_t>(s.certs.size()));
      if (inserted) {
        s.certs.push_back(c);
        lastInput.push_back(0);
      }
      // Once per input (a file may hold one certificate many times).
      if (lastInput[it->second] == f + 1) continue;
      lastInput[it->second] = static_cast<std::uint32_t>(f + 1);
      held.emplace_back(it->second, named->second);
    }
    for (const KeyPtr& k : in.parsed->keys) {
      if (s.keySrc.try_emplace(KeyID(k->Public()), in.name).second) s.keys.push_back(k);
    }
  }
  position = {};
  lastInput = {};
  // Grouped by position, in the order held; a name held through two inputs
  // of that name counts once.
  const std::size_t n = s.certs.size();
  s.sourceStart.assign(n + 1, 0);
  for (const auto& [pos, name] : held)
    ++s.sourceStart[pos + 1];
  for (std::size_t i = 0; i < n; ++i)
    s.sourceStart[i + 1] += s.sourceStart[i];
  std::vector<std::uint32_t> end(s.sourceStart.begin(), s.sourceStart.end() - 1);
  s.sourceOf.resize(held.size());
  for (const auto& [pos, name] : held) {
    const auto first = s.sourceOf.begin() + s.sourceStart[pos];
    const auto last = s.sourceOf.begin() + end[pos];
    if (std::find(first, last, name) == last) s.sourceOf[end[pos]++] = name;
  }
  // Close the gaps the repeated names left.
  std::uint32_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t from = s.sourceStart[i];
    s.sourceStart[i] = out;
    for (std::uint32_t k = from; k < end[i]; ++k)
      s.sourceOf[out++] = s.sourceOf[k];
  }
  s.sourceStart[n] = out;
  s.sourceOf.resize(out);
  s.sourceOf.shrink_to_fit();
  return s;
}

std::vector<std::string> Set::Sources(std::size_t pos) const {
  std::vector<std::string> out;
  out.reserve(sourceStart[pos + 1] - sourceStart[pos]);
  for (std::uint32_t k = sourceStart[pos]; k < sourceStart[pos + 1]; ++k)
    out.push_back(names[sourceOf[k]]);
  return out;
}

KeyPtr KeyFor(const Set& set, const Certificate& cert) {
  for (const KeyPtr& k : set.keys)
    if (SamePublicKey(k->Public(), cert.PublicKeyValue())) return k;
  return nullptr;
}

bool signedBy(const Certificate& cert, const Certificate& candidate) {
  return Equal(cert.Issuer().der, candidate.Subject().der) &&
         CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(),
                        candidate.PublicKeyValue()) == SignatureCheck::kOk;
}

namespace {

std::string_view nameKey(ByteView der) {
  return {reinterpret_cast<const char*>(der.data()), der.size()};
}

}  // namespace

struct Relations::Found {
  std::int64_t chosen = -1;
  bool cut = false;
  // The check against the first other certificate with the issuer's name.
  std::optional<std::pair<std::size_t, SignatureCheck>> first;
  // Verifications made, for the cache.
  std::vector<std::pair<CacheKey, SignatureCheck>> made;
};

Relations::Relations(const Set& set, AnalysisCache* cache) : set_(set), cache_(cache) {
  const std::vector<CertPtr>& certs = set.certs;
  const std::size_t n = certs.size();
  // The two indexes are built at the same time, each on its own thread.
  ParallelForItems(n, 2, [&](std::size_t index) {
    if (index == 0) {
      bySubject_.reserve(n);
      for (std::size_t i = 0; i < n; ++i)
        bySubject_[nameKey(certs[i]->Subject().der)].inPool.push_back(i);
      for (auto& [name, named] : bySubject_) {
        if (named.inPool.size() < 2) continue;  // byEnd() is inPool
        named.sortedByEnd = named.inPool;
        std::stable_sort(named.sortedByEnd.begin(), named.sortedByEnd.end(),
                         [&](std::size_t a, std::size_t b) {
                           return certs[a]->NotAfter() > certs[b]->NotAfter();
                         });
      }
    } else {
      position_.reserve(n);
      for (std::size_t i = 0; i < n; ++i)
        position_.emplace(certs[i].get(), i);
    }
  });
  keys_.resize(n);
  keyOnce_ = std::make_unique<std::once_flag[]>(n);
  issuer_.assign(n, -2);
  self_.assign(n, -1);
  cut_.assign(n, false);
  // The tries each search gets: the budget shared by the certificates that
  // may need more than the minimum.
  std::size_t crowded = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (Verifiable(certs[i]->SigAlg()) && Candidates(*certs[i]) > kMinCandidateTries) ++crowded;
  if (crowded > 0)
    tries_ = std::clamp(kCandidateBudget / crowded, kMinCandidateTries, kMaxCandidateTries);
  if (cache_) {
    certKeys_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      certKeys_[i] = certs[i]->Sha256();  // AnalysisCache::CertKey, made when parsed
  }
}

Relations::~Relations() = default;

const std::vector<std::size_t>& Relations::WithSubject(ByteView name) const {
  static const std::vector<std::size_t> kNone;
  auto it = bySubject_.find(nameKey(name));
  return it == bySubject_.end() ? kNone : it->second.inPool;
}

std::size_t Relations::Candidates(const Certificate& cert) const {
  const std::vector<std::size_t>& named = WithSubject(cert.Issuer().der);
  std::size_t n = named.size();
  if (n > 0 && Equal(cert.Issuer().der, cert.Subject().der)) {
    const std::size_t pos = Position(cert);
    if (pos != npos) --n;  // itself
  }
  return n;
}

std::size_t Relations::Position(const Certificate& cert) const {
  if (auto it = position_.find(&cert); it != position_.end()) return it->second;
  // Another object with the same DER has the same subject name.
  for (std::size_t i : WithSubject(cert.Subject().der))
    if (Equal(set_.certs[i]->Der(), cert.Der())) return i;
  return npos;
}

bool Relations::SearchCut(const Certificate& cert) const {
  const std::size_t pos = Position(cert);
  return pos != npos && cut_[pos];
}

const SignatureKey& Relations::keyAt(std::size_t pos) {
  std::call_once(keyOnce_[pos], [&] {
    keys_[pos] = std::make_unique<SignatureKey>(set_.certs[pos]->PublicKeyValue());
  });
  return *keys_[pos];
}

SignatureCheck Relations::verify(const Certificate& cert, std::size_t c, std::size_t d,
                                 Found* found) {
  if (!cache_ || c == npos) {
    verifications_.fetch_add(1, std::memory_order_relaxed);
    return CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), keyAt(d));
  }
  const CacheKey key =
      AnalysisCache::CheckKey(certKeys_[c], set_.certs[d]->SubjectPublicKeyInfoDer());
  // Marked used at once: the keys of one search are its own (they begin
  // with its certificate's digest), so no other thread marks them.
  if (std::optional<SignatureCheck> known = cache_->UseCheck(key)) return *known;
  verifications_.fetch_add(1, std::memory_order_relaxed);
  const SignatureCheck r = CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), keyAt(d));
  if (found)
    found->made.emplace_back(key, r);
  else
    cache_->PutCheck(key, r);
  return r;
}

SignatureCheck Relations::check(const Certificate& cert, std::size_t c, std::size_t d, bool keep) {
  const Certificate& candidate = *set_.certs[d];
  if (std::optional<SignatureCheck> early =
          CheckWithoutVerifying(cert.SigAlg(), candidate.PublicKeyValue()))
    return *early;
  if (c == npos) return verify(cert, c, d, nullptr);
  const std::uint64_t pair = static_cast<std::uint64_t>(c) * set_.certs.size() + d;
  if (auto it = checks_.find(pair); it != checks_.end()) return it->second;
  const SignatureCheck r = verify(cert, c, d, nullptr);
  if (keep) checks_.emplace(pair, r);
  return r;
}

SignatureCheck Relations::Check(const Certificate& cert, const Certificate& candidate) {
  const std::size_t d = Position(candidate);
  if (d == npos)
    return CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(),
                          candidate.PublicKeyValue());
  const std::size_t c = Position(cert);
  if (c == d && self_[c] == 1) return SignatureCheck::kOk;  // the self-signed test made it
  return check(cert, c, d, true);
}

bool Relations::selfSigned(std::size_t pos, Found* found) {
  const Certificate& cert = *set_.certs[pos];
  if (!Equal(cert.Issuer().der, cert.Subject().der)) return false;
  if (std::optional<SignatureCheck> early =
          CheckWithoutVerifying(cert.SigAlg(), cert.PublicKeyValue()))
    return *early == SignatureCheck::kOk;
  return verify(cert, pos, pos, found) == SignatureCheck::kOk;
}

bool Relations::SelfSigned(const Certificate& cert) {
  const std::size_t pos = Position(cert);
  if (pos == npos) return IsSelfSigned(cert);
  if (self_[pos] < 0) self_[pos] = selfSigned(pos, nullptr) ? 1 : 0;
  return self_[pos] == 1;
}

bool Relations::SignedBy(const Certificate& cert, const Certificate& candidate) {
  return Equal(cert.Issuer().der, candidate.Subject().der) &&
         Check(cert, candidate) == SignatureCheck::kOk;
}

void Relations::search(const Certificate& cert, std::size_t pos, Found& found) {
  // Only certificates with the issuer's name can qualify. The one chosen is
  // the qualifying candidate that expires last, the first in pool order
  // among equal end dates: try them in that order and stop at the first
  // whose key verifies the signature.
  auto named = bySubject_.find(nameKey(cert.Issuer().der));
  if (named == bySubject_.end() || !Verifiable(cert.SigAlg())) return;
  // The first other certificate with the name, whose check the
  // signature-mismatch stage asks for when no issuer is found.
  const std::vector<std::size_t>& inPool = named->second.inPool;
  const std::size_t first = inPool[0] != pos ? inPool[0] : inPool.size() > 1 ? inPool[1] : pos;
  const std::vector<std::size_t>& byEnd = named->second.byEnd();
  const std::size_t others =
      byEnd.size() - (std::find(byEnd.begin(), byEnd.end(), pos) != byEnd.end());
  std::vector<std::size_t> likelyFirst;
  const std::vector<std::size_t>* order = &byEnd;
  if (others > tries_ && !cert.AuthorityKeyId().empty()) {
    // More candidates than tries: those whose key identifier the
    // certificate names first.
    likelyFirst = byEnd;
    std::stable_partition(likelyFirst.begin(), likelyFirst.end(), [&](std::size_t i) {
      return Equal(set_.certs[i]->SubjectKeyId(), cert.AuthorityKeyId());
    });
    order = &likelyFirst;
  }
  std::size_t failed = 0, tried = 0;
  for (std::size_t i : *order) {
    if (i == pos) continue;
    ++tried;
    const Certificate& candidate = *set_.certs[i];
    SignatureCheck r;
    if (std::optional<SignatureCheck> early =
            CheckWithoutVerifying(cert.SigAlg(), candidate.PublicKeyValue()))
      r = *early;
    else
      r = verify(cert, pos, i, &found);
    if (i == first && pos != npos) found.first.emplace(i, r);
    if (r == SignatureCheck::kOk) {
      found.chosen = static_cast<std::int64_t>(i);
      return;
    }
    if (++failed == tries_ && tried < others) {
      found.cut = true;
      return;
    }
  }
}

void Relations::learn(std::size_t pos, Found& found) {
  learnFound(pos, found);
  learnMade(found);
}

void Relations::learnFound(std::size_t pos, const Found& found) {
  if (pos == npos) return;
  issuer_[pos] = found.chosen;
  cut_[pos] = found.cut;
  if (found.first) {
    const auto [d, r] = *found.first;
    checks_.emplace(static_cast<std::uint64_t>(pos) * set_.certs.size() + d, r);
  }
}

void Relations::learnMade(const Found& found) {
  if (cache_) {
    for (auto& [key, r] : found.made)
      cache_->PutCheck(key, r);
  }
}

void Relations::Resolve() {
  const std::vector<CertPtr>& certs = set_.certs;
  const std::size_t n = certs.size();
  std::vector<Found> found(n);
  std::vector<std::int8_t> self(n);
  ParallelFor(
      n,
      [&](std::size_t i) {
        self[i] = self_[i] >= 0 ? self_[i] : selfSigned(i, &found[i]) ? 1 : 0;
        // Chains stop at self-signed certificates: their issuers are looked
        // for only when asked.
        if (issuer_[i] == -2 && self[i] == 0) search(*certs[i], i, found[i]);
      },
      64);
  // What the searches found goes to this object's members and to the cache
  // at the same time, each on its own thread.
  ParallelForItems(n, 2, [&](std::size_t part) {
    if (part == 0) {
      checks_.reserve(checks_.size() + n);
      for (std::size_t i = 0; i < n; ++i) {
        self_[i] = self[i];
        if (issuer_[i] == -2 && self[i] == 0) learnFound(i, found[i]);
      }
    } else if (cache_) {
      std::size_t made = 0;
      for (const Found& f : found)
        made += f.made.size();
      cache_->ReserveChecks(made);
      for (const Found& f : found)
        learnMade(f);
    }
  });
}

CertPtr Issuer(Relations& rel, const Certificate& cert) {
  const std::vector<CertPtr>& certs = rel.set().certs;
  const std::size_t pos = rel.Position(cert);
  if (pos != Relations::npos && rel.issuer_[pos] != -2)
    return rel.issuer_[pos] < 0 ? nullptr : certs[static_cast<std::size_t>(rel.issuer_[pos])];
  Relations::Found found;
  rel.search(cert, pos, found);
  rel.learn(pos, found);
  return found.chosen < 0 ? nullptr : certs[static_cast<std::size_t>(found.chosen)];
}

CertPtr Issuer(const Set& set, const Certificate& cert) {
  Relations rel(set);
  return Issuer(rel, cert);
}

std::vector<CertPtr> ChainFrom(Relations& rel, const CertPtr& cert, bool* cut) {
  std::vector<CertPtr> chain{cert};
  std::unordered_set<std::size_t> seen;
  if (cut) *cut = false;
  if (std::size_t pos = rel.Position(*cert); pos != Relations::npos) seen.insert(pos);
  while (!rel.SelfSigned(*chain.back())) {
    CertPtr next = Issuer(rel, *chain.back());
    if (!next || !seen.insert(rel.Position(*next)).second) break;
    if (chain.size() == kMaxChainLength) {
      if (cut) *cut = true;
      break;
    }
    chain.push_back(std::move(next));
  }
  return chain;
}

std::vector<std::size_t> ChainPositions(const Relations& rel, std::size_t pos, bool* cut) {
  std::vector<std::size_t> chain{pos};
  *cut = false;
  while (!rel.SelfSignedAt(chain.back())) {
    const std::size_t next = rel.IssuerAt(chain.back());
    if (next == Relations::npos || std::find(chain.begin(), chain.end(), next) != chain.end())
      break;
    if (chain.size() == kMaxChainLength) {
      *cut = true;
      break;
    }
    chain.push_back(next);
  }
  return chain;
}

std::vector<CertPtr> ChainFrom(const Set& set, const CertPtr& cert) {
  Relations rel(set);
  return ChainFrom(rel, cert);
}

std::vector<CertPtr> ends(Relations& rel) {
  const std::vector<CertPtr>& certs = rel.set().certs;
  std::vector<bool> used(certs.size());
  for (const CertPtr& c : certs) {
    if (rel.SelfSigned(*c)) continue;
    if (CertPtr issuer = Issuer(rel, *c)) used[rel.Position(*issuer)] = true;
  }
  std::vector<CertPtr> out;
  for (std::size_t i = 0; i < certs.size(); ++i)
    if (!used[i]) out.push_back(certs[i]);
  return out;
}

std::vector<CertPtr> ends(const Set& set) {
  Relations rel(set);
  return ends(rel);
}

}  // namespace olvanta::certs
