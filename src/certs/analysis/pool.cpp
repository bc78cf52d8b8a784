#include "certs/analysis/pool.h"

#include <algorithm>
#include <set>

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

CertPtr Issuer(const Set& set, const Certificate& cert) {
  CertPtr best;
  for (const CertPtr& cand : set.certs) {
    if (cand.get() == &cert || Equal(cand->Der(), cert.Der())) continue;
    if (!signedBy(cert, *cand)) continue;
    if (!best || cand->NotAfter() > best->NotAfter()) best = cand;
  }
  return best;
}

std::vector<CertPtr> ChainFrom(const Set& set, const CertPtr& cert) {
  std::vector<CertPtr> chain{cert};
  std::set<std::string> seen{CertificateID(*cert)};
  while (!IsSelfSigned(*chain.back())) {
    CertPtr next = Issuer(set, *chain.back());
    if (!next || !seen.insert(CertificateID(*next)).second) break;
    chain.push_back(std::move(next));
  }
  return chain;
}

std::vector<CertPtr> ends(const Set& set) {
  std::set<std::string> used;
  for (const CertPtr& c : set.certs) {
    if (IsSelfSigned(*c)) continue;
    if (CertPtr issuer = Issuer(set, *c)) used.insert(CertificateID(*issuer));
  }
  std::vector<CertPtr> out;
  for (const CertPtr& c : set.certs)
    if (!used.count(CertificateID(*c))) out.push_back(c);
  return out;
}

}  // namespace olvanta::certs
