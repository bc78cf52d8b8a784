// Checks shared by the targets that read certificates and keys: everything
// the analysis later reads of a parsed certificate or key is computed, and
// the invariants of the parsed records are checked.
#pragma once

#include <set>

#include "certs/analysis/describe.h"
#include "certs/keys/keys.h"
#include "certs/read/parsed.h"
#include "certs/x509/certificate.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"
#include "fuzz_support.h"

namespace olvanta::fuzz {

using namespace olvanta::certs;

// 2026-06-01T00:00:00Z, the fixtures' reference time.
inline const Instant kNow = Instant::FromUnix(1780272000);

inline bool Inside(ByteView part, ByteView whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

inline void TouchPublicKey(const PublicKey& key) {
  KeyInfo info = KeyDescription(key);
  FUZZ_CHECK(!info.algorithm.empty() && !info.description.empty());
  std::string id = KeyID(key);
  FUZZ_CHECK(id.empty() || id.size() == 64);
  if (auto spki = EncodeSubjectPublicKeyInfo(key)) {
    // What we encode, we read back as the same key.
    auto back = ParseSubjectPublicKeyInfo(*spki);
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(SamePublicKey(*back, key));
  }
}

inline void TouchCertificate(const Certificate& c) {
  ByteView der = c.Der();
  FUZZ_CHECK(!der.empty());
  FUZZ_CHECK(Inside(c.TbsDer(), der) && Inside(c.Serial(), der) && Inside(c.Signature(), der) &&
             Inside(c.Subject().der, der) && Inside(c.Issuer().der, der) &&
             Inside(c.SubjectPublicKeyInfoDer(), der) && Inside(c.SubjectKeyId(), der) &&
             Inside(c.AuthorityKeyId(), der) && Inside(c.SignatureAlgorithmDer(), der));
  for (const auto& e : c.Extensions())
    FUZZ_CHECK(Inside(e.oid, der) && Inside(e.value, der));
  for (const auto& rdn : c.Subject().rdns)
    for (const auto& a : rdn)
      FUZZ_CHECK(Inside(a.valueDer, der) && Inside(a.type, der));
  FUZZ_CHECK(c.Version() >= 1 && c.Version() <= 3);
  for (const auto& ip : c.IpAddresses())
    FUZZ_CHECK(ip.size() == 4 || ip.size() == 16);

  CertificateInfo info = Describe(c, kNow, 30);
  FUZZ_CHECK(info.id == CertificateID(c) && info.id.size() == 64);
  FUZZ_CHECK(info.sha1.size() == 59 && info.sha256.size() == 95);
  FUZZ_CHECK(!info.subject.empty());
  FUZZ_CHECK(!info.validity.Text().empty());
  FUZZ_CHECK(info.role == "Root CA" || info.role == "Self-signed" ||
             info.role == "Intermediate CA" || info.role == "End entity");
  FUZZ_CHECK(info.selfSigned == IsSelfSigned(c));
  FUZZ_CHECK(info.ipAddresses.size() == c.IpAddresses().size());
  (void)DisplayName(c, true);
  (void)DisplayName(c, false);
  (void)DistinguishedNameText(c.Issuer());
  TouchPublicKey(c.PublicKeyValue());
}

inline void TouchKey(const PrivateKey& k) {
  PublicKey pub = k.Public();
  TouchPublicKey(pub);
  FUZZ_CHECK(!k.TypeName().empty());
  if (!k.IsSigner()) return;
  // A key we read can be written as PKCS#8 (conversion does it) and read
  // back as the same key.
  auto enc = EncodePkcs8PrivateKey(k);
  FUZZ_CHECK(enc.ok());
  auto back = ParsePkcs8PrivateKey(enc->view());
  FUZZ_CHECK(back.ok());
  FUZZ_CHECK(SamePublicKey((*back)->Public(), pub));
}

// The contract of Parse and of every reader behind it.
inline void CheckParsed(const Result<Parsed>& r) {
  if (!r.ok()) {
    FUZZ_CHECK(!r.error().Message().empty());
    return;
  }
  const Parsed& p = *r;
  static const std::set<std::string> kFormats = {"PEM", "DER", "PKCS#7", "PKCS#12"};
  FUZZ_CHECK(kFormats.count(std::string(p.format.Text())) == 1);
  FUZZ_CHECK(!p.certificates.empty() || !p.keys.empty());
  for (const auto& c : p.certificates) {
    FUZZ_CHECK(c != nullptr);
    TouchCertificate(*c);
  }
  for (const auto& k : p.keys) {
    FUZZ_CHECK(k != nullptr && k->IsSigner());
    TouchKey(*k);
  }
  for (const auto& n : p.notes)
    FUZZ_CHECK(!n.text.empty());
}

}  // namespace olvanta::fuzz
