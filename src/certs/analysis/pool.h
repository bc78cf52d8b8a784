// The pool of distinct certificates and private keys of a workspace, and the
// chain relations on it: which key belongs to a certificate, who issued a
// certificate, the chain from a certificate upward and the chain ends.
//
// Chains are built only from pooled certificates; no trust store and no
// network take part, and validity dates only break ties between issuers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "certs/keys/keys.h"
#include "certs/read/parsed.h"
#include "certs/x509/certificate.h"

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
  // Per certificate identifier: the names of the inputs holding it, each
  // name once (exact comparison), in first-seen order.
  std::map<std::string, std::vector<std::string>> sources;
  // Per key identifier: the name of the first input holding the key.
  std::map<std::string, std::string> keySrc;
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

// The issuer of `cert` among the pooled certificates: of the certificates
// other than `cert` (by DER) for which signedBy holds, the first in pool
// order, replaced by a later one only when that one's notAfter is strictly
// later. nullptr when none qualifies.
CertPtr Issuer(const Set& set, const Certificate& cert);

// The chain from `cert` upward: `cert`, then issuer after issuer until a
// self-signed certificate, a certificate without a pooled issuer, or an
// issuer already in the chain. At least one entry; never a repeat.
std::vector<CertPtr> ChainFrom(const Set& set, const CertPtr& cert);

// The pooled certificates that are nobody's chosen Issuer (self-signed
// certificates mark nothing through themselves), in pool order.
std::vector<CertPtr> ends(const Set& set);

}  // namespace olvanta::certs
