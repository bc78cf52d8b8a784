#include "certs/analysis/pool.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {

Set NewSet(const std::vector<Input>& inputs) {
  Set s;
  for (const Input& in : inputs) {
    if (!in.parsed) continue;
    for (const CertPtr& c : in.parsed->certificates) {
      const std::string id = CertificateID(*c);
      auto [it, inserted] = s.sources.try_emplace(id);
      if (inserted) s.certs.push_back(c);
      auto& names = it->second;
      if (std::find(names.begin(), names.end(), in.name) == names.end()) names.push_back(in.name);
    }
    for (const KeyPtr& k : in.parsed->keys) {
      if (s.keySrc.try_emplace(KeyID(k->Public()), in.name).second) s.keys.push_back(k);
    }
  }
  return s;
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

Relations::Relations(const Set& set) : set_(set) {
  const std::vector<CertPtr>& certs = set.certs;
  const std::size_t n = certs.size();
  bySubject_.reserve(n);
  position_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    bySubject_[nameKey(certs[i]->Subject().der)].inPool.push_back(i);
    position_.emplace(certs[i].get(), i);
  }
  for (auto& [name, named] : bySubject_) {
    named.byEnd = named.inPool;
    std::stable_sort(named.byEnd.begin(), named.byEnd.end(), [&](std::size_t a, std::size_t b) {
      return certs[a]->NotAfter() > certs[b]->NotAfter();
    });
  }
  keys_.resize(n);
  issuer_.assign(n, -2);
}

const std::vector<std::size_t>& Relations::WithSubject(ByteView name) const {
  static const std::vector<std::size_t> kNone;
  auto it = bySubject_.find(nameKey(name));
  return it == bySubject_.end() ? kNone : it->second.inPool;
}

std::size_t Relations::Position(const Certificate& cert) const {
  if (auto it = position_.find(&cert); it != position_.end()) return it->second;
  // Another object with the same DER has the same subject name.
  for (std::size_t i : WithSubject(cert.Subject().der))
    if (Equal(set_.certs[i]->Der(), cert.Der())) return i;
  return npos;
}

const SignatureKey& Relations::keyAt(std::size_t pos) {
  if (!keys_[pos]) keys_[pos] = std::make_unique<SignatureKey>(set_.certs[pos]->PublicKeyValue());
  return *keys_[pos];
}

SignatureCheck Relations::check(const Certificate& cert, std::size_t c, std::size_t d, bool keep) {
  const Certificate& candidate = *set_.certs[d];
  if (std::optional<SignatureCheck> early =
          CheckWithoutVerifying(cert.SigAlg(), candidate.PublicKeyValue()))
    return *early;
  if (c == npos) return CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), keyAt(d));
  const std::uint64_t pair = static_cast<std::uint64_t>(c) * set_.certs.size() + d;
  if (auto it = checks_.find(pair); it != checks_.end()) return it->second;
  const SignatureCheck r = CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(), keyAt(d));
  if (keep) checks_.emplace(pair, r);
  return r;
}

SignatureCheck Relations::Check(const Certificate& cert, const Certificate& candidate) {
  const std::size_t d = Position(candidate);
  if (d == npos)
    return CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(),
                          candidate.PublicKeyValue());
  return check(cert, Position(cert), d, true);
}

bool Relations::SelfSigned(const Certificate& cert) {
  return Equal(cert.Issuer().der, cert.Subject().der) && Check(cert, cert) == SignatureCheck::kOk;
}

bool Relations::SignedBy(const Certificate& cert, const Certificate& candidate) {
  return Equal(cert.Issuer().der, candidate.Subject().der) &&
         Check(cert, candidate) == SignatureCheck::kOk;
}

CertPtr Issuer(Relations& rel, const Certificate& cert) {
  const std::vector<CertPtr>& certs = rel.set().certs;
  const std::size_t pos = rel.Position(cert);
  if (pos != Relations::npos && rel.issuer_[pos] != -2)
    return rel.issuer_[pos] < 0 ? nullptr : certs[static_cast<std::size_t>(rel.issuer_[pos])];
  // Only certificates with the issuer's name can qualify. The one chosen is
  // the qualifying candidate that expires last, the first in pool order
  // among equal end dates: try them in that order and stop at the first
  // whose key verifies the signature.
  std::int64_t chosen = -1;
  auto named = rel.bySubject_.find(nameKey(cert.Issuer().der));
  if (named != rel.bySubject_.end() && Verifiable(cert.SigAlg())) {
    // The first other certificate with the name, whose check the
    // signature-mismatch stage asks for when no issuer is found.
    const std::vector<std::size_t>& inPool = named->second.inPool;
    const std::size_t first = inPool[0] != pos ? inPool[0] : inPool.size() > 1 ? inPool[1] : pos;
    for (std::size_t i : named->second.byEnd) {
      if (i == pos) continue;
      if (rel.check(cert, pos, i, i == first) == SignatureCheck::kOk) {
        chosen = static_cast<std::int64_t>(i);
        break;
      }
    }
  }
  if (pos != Relations::npos) rel.issuer_[pos] = chosen;
  return chosen < 0 ? nullptr : certs[static_cast<std::size_t>(chosen)];
}

CertPtr Issuer(const Set& set, const Certificate& cert) {
  Relations rel(set);
  return Issuer(rel, cert);
}

std::vector<CertPtr> ChainFrom(Relations& rel, const CertPtr& cert) {
  std::vector<CertPtr> chain{cert};
  std::unordered_set<std::size_t> seen;
  if (std::size_t pos = rel.Position(*cert); pos != Relations::npos) seen.insert(pos);
  while (!rel.SelfSigned(*chain.back())) {
    CertPtr next = Issuer(rel, *chain.back());
    if (!next || !seen.insert(rel.Position(*next)).second) break;
    chain.push_back(std::move(next));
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
