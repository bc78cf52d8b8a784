// Analyze against the straightforward form of the pool relations and the
// analysis stages, on random pools: duplicates within and across files,
// cross-signing, issuer loops, equal names with other keys, equal end dates,
// names equal as text but encoded differently, bad signatures, MD5-RSA, SHA-1
// and DSA signatures, Ed25519 and RSA issuers, keys with and without their
// certificate. The certificates are built here (TBSCertificate DER signed
// with OpenSSL EVP), so no fixture generator is needed.
//
// The reference below checks every pooled certificate against every other
// with a full signature verification, again for every question it answers
// (issuer, chain, chain ends, signature mismatch). The JSON of both analyses
// must be byte-identical, and the public relations (Issuer, ChainFrom, ends)
// must answer as the reference does.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "certs/analysis/analyze.h"
#include "certs/analysis/describe.h"
#include "certs/analysis/pool.h"
#include "certs/analysis/workers.h"
#include "certs/base/text.h"
#include "certs/der/der.h"
#include "certs/report/report_json.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"
#include "test_support.h"

namespace olvanta::certs {
namespace reference {

// ---- The pool and its relations, checked exhaustively ------------------------

struct Pool {
  // One object for each distinct certificate, in the order first met. That order settles ties
  // between issuers and goes into the report, so a change to it changes the expected JSON.
  std::vector<CertPtr> certs;
  std::vector<KeyPtr> keys;
  // From certificate id to the names of the inputs that hold it, without repeats, in input order.
  std::map<std::string, std::vector<std::string>> sources;
  // From key id to the name of the first input that held the key; later holders are not recorded.
  std::map<std::string, std::string> keySrc;
};

// Merges the inputs by content: certificates by CertificateID, keys by the id of their public
// half. An input without a parse result adds nothing here, though summariseFiles still gives it a
// row.
Pool NewPool(const std::vector<Input>& inputs) {
  Pool s;
  for (const Input& in : inputs) {
    if (!in.parsed) continue;
    for (const CertPtr& c : in.parsed->certificates) {
      const std::string id = CertificateID(*c);
      auto [it, inserted] = s.sources.try_emplace(id);
      // The first object met stands for its id. A copy parsed separately has the same id and adds
      // at most a file name, so later stages can tell pool certificates apart by address.
      if (inserted) s.certs.push_back(c);
      auto& names = it->second;
      // The same certificate twice in one file, or in two inputs of the same name, lists that name
      // once.
      if (std::find(names.begin(), names.end(), in.name) == names.end()) names.push_back(in.name);
    }
    for (const KeyPtr& k : in.parsed->keys) {
      if (s.keySrc.try_emplace(KeyID(k->Public()), in.name).second) s.keys.push_back(k);
    }
  }
  return s;
}

// The first pooled key whose public half is the certificate's, or null when there is none.
KeyPtr KeyFor(const Pool& set, const Certificate& cert) {
  for (const KeyPtr& k : set.keys)
    if (SamePublicKey(k->Public(), cert.PublicKeyValue())) return k;
  return nullptr;
}

// Names are compared as DER bytes, so the same text as PrintableString and as UTF8String does not
// match. The comparison comes first, and && skips the signature check when it fails.
bool signedBy(const Certificate& cert, const Certificate& candidate) {
  return Equal(cert.Issuer().der, candidate.Subject().der) &&
         CheckSignature(cert.SigAlg(), cert.TbsDer(), cert.Signature(),
                        candidate.PublicKeyValue()) == SignatureCheck::kOk;
}

// Of the candidates whose name and signature both fit, takes the one that ends last; null when
// none fits. No budget cuts this search, so the result equals that of the bounded search only on
// pools small enough for the latter to finish.
CertPtr Issuer(const Pool& set, const Certificate& cert) {
  CertPtr best;
  for (const CertPtr& cand : set.certs) {
    // A certificate is never its own issuer. The DER comparison also covers a `cert` that is a
    // separate copy of the pooled object.
    if (cand.get() == &cert || Equal(cand->Der(), cert.Der())) continue;
    if (!reference::signedBy(cert, *cand)) continue;
    // The comparison is strict, so of two candidates with equal end dates the earlier in the pool
    // stays. With i30 and i30b below, both ending 2030-01-01, the order of the files decides.
    if (!best || cand->NotAfter() > best->NotAfter()) best = cand;
  }
  return best;
}

// Follows Issuer upwards from `cert`, which is always the first link. There is no length limit
// here, while Analyze cuts at kMaxChainLength, so compared pools need chains within that limit.
std::vector<CertPtr> ChainFrom(const Pool& set, const CertPtr& cert) {
  std::vector<CertPtr> chain{cert};
  std::set<std::string> seen{CertificateID(*cert)};
  // A self-signed certificate ends the chain even when the pool also holds another certificate
  // that would verify it, such as a cross-signed root.
  while (!IsSelfSigned(*chain.back())) {
    CertPtr next = Issuer(set, *chain.back());
    // Stops without an issuer, or at one already in the chain. Without the second test a loop
    // would never end: from loopA the chain is loopA, loopB, and then loopA is refused.
    if (!next || !seen.insert(CertificateID(*next)).second) break;
    chain.push_back(std::move(next));
  }
  return chain;
}

// The certificates that were not chosen as issuer by another one; each starts a chain. In a closed
// loop each member is the issuer of another, so a pool of loopA and loopB has no ends and no
// chains.
std::vector<CertPtr> ends(const Pool& set) {
  std::set<std::string> used;
  for (const CertPtr& c : set.certs) {
    // Self-signed certificates mark nobody as used, since ChainFrom does not go past them either.
    if (IsSelfSigned(*c)) continue;
    if (CertPtr issuer = Issuer(set, *c)) used.insert(CertificateID(*issuer));
  }
  std::vector<CertPtr> out;
  for (const CertPtr& c : set.certs)
    if (!used.count(CertificateID(*c))) out.push_back(c);
  return out;
}

// ---- The analysis stages ------------------------------------------------------

using AddFinding = std::function<void(Severity severity, std::string code, std::string title,
                                      std::string detail, std::string certificateId)>;

// An input without a parse result is read as an empty one. The static object lets the function
// return a reference in both cases.
const Parsed& parsedOf(const Input& in) {
  static const Parsed kEmpty;
  return in.parsed ? *in.parsed : kEmpty;
}

// Adds at most one finding for a file, at the first neighbouring pair where the second certificate
// did not sign the first. It looks at the file's own list, duplicates included, and not at the
// pool.
void checkOrder(const std::string& name, const Parsed& parsed, const AddFinding& add) {
  const auto& certs = parsed.certificates;
  if (certs.size() < 2) return;
  // No leaf-first order is expected inside these two containers, so they are not checked.
  if (parsed.format == Format::kPkcs7 || parsed.format == Format::kPkcs12) return;
  // In the file {l, i28, i30, ...} the pair l, i28 fits, but i28 is issued by Root A and not by
  // Inter, so the pair i28, i30 gives the finding and the loop ends.
  for (std::size_t i = 0; i + 1 < certs.size(); ++i) {
    if (!reference::signedBy(*certs[i], *certs[i + 1])) {
      add(Severity::kInfo, "bundle-order", "Bundle order: " + name,
          "Certificates are not ordered from the end-entity certificate up to its issuers. Many "
          "servers expect leaf first, then intermediates. Exporting a PEM chain writes the "
          "correct order.",
          "");
      return;
    }
  }
}

std::string label(const CertificateInfo& c) {
  return c.subjectName + " (" + c.role + ")";
}

// Algorithms not listed, unknown ones included, count as not weak.
bool isWeakSignature(SignatureAlgorithm a) {
  switch (a) {
    case SignatureAlgorithm::kMd2Rsa:
    case SignatureAlgorithm::kMd5Rsa:
    case SignatureAlgorithm::kSha1Rsa:
    case SignatureAlgorithm::kDsaSha1:
    case SignatureAlgorithm::kEcdsaSha1:
      return true;
    default:
      return false;
  }
}

class Builder {
 public:
  // Pools the inputs at once but keeps only a reference to them, so the vector must outlive the
  // Builder.
  Builder(const std::vector<Input>& inputs, Instant now, int64_t soonDays)
      : inputs_(inputs), now_(now), soonDays_(soonDays), set_(NewPool(inputs)) {}

  // Runs the stages in a fixed order. describeCertificates must come first because info() looks up
  // what it fills. The result is moved out at the end, so a Builder serves one Run.
  Analysis Run() {
    a_.tool = std::string(kToolName);
    // The report shows whole seconds, while the stages go on comparing with the untruncated now_.
    a_.generatedAt = now_.TruncateToSecond();
    a_.expiringSoonDays = soonDays_;
    a_.limitations.assign(kLimitations.begin(), kLimitations.end());
    describeCertificates();
    summariseFiles();
    certificateFindings();
    chains();
    signatureMismatches();
    keys();
    // Sorting and counting wait until the last stage has added its findings, and verdict() reads
    // the counts, so these three steps cannot be moved up or swapped freely.
    SortFindings(a_.findings);
    a_.counts = CountFindings(a_.findings);
    verdict();
    return std::move(a_);
  }

 private:
  // Findings gather in call order until Run sorts them. An empty certificateId means that the
  // finding belongs to no single certificate.
  void add(Severity severity, std::string code, std::string title, std::string detail,
           std::string certificateId) {
    a_.findings.push_back(
        {severity, std::move(code), std::move(title), std::move(detail), std::move(certificateId)});
  }
  // Takes only objects held by the pool: at() throws for a separate copy, even one with equal DER.
  // Certificates from ChainFrom qualify when its start does, as Issuer picks from the pool.
  const CertificateInfo& info(const CertPtr& c) const {
    return a_.certificates[index_.at(c.get())];
  }

  // Fills a_.certificates in pool order and index_ beside it. Nothing is appended to the vector
  // afterwards, which is why later stages may hold references into it.
  void describeCertificates() {
    for (const CertPtr& c : set_.certs) {
      CertificateInfo d = Describe(*c, now_, soonDays_);
      // The id set by Describe must be the one NewPool used as key, or at() throws.
      d.sources = set_.sources.at(d.id);
      // The size before the push is the position the new entry will get.
      index_[c.get()] = a_.certificates.size();
      a_.certificates.push_back(std::move(d));
    }
  }

  // Goes over the inputs and not the pool, so a certificate found in two files counts in both
  // rows, and one found twice in a file counts twice.
  void summariseFiles() {
    // Lets the free function checkOrder reach the private add().
    const AddFinding addFinding = [this](Severity s, std::string code, std::string title,
                                         std::string detail, std::string id) {
      add(s, std::move(code), std::move(title), std::move(detail), std::move(id));
    };
    for (const Input& in : inputs_) {
      const Parsed& p = parsedOf(in);
      a_.files.push_back({in.name, p.format, static_cast<int64_t>(p.certificates.size()),
                          static_cast<int64_t>(p.keys.size()), NoteTexts(p.notes), p.protection});
      for (const Note& note : p.notes) {
        // The wording of the note decides its severity: a change to the words "cannot decrypt" in
        // the reader would turn these warnings into plain information, and could change the
        // verdict.
        const bool cannotDecrypt = note.text.find("cannot decrypt") != std::string::npos;
        add(cannotDecrypt ? Severity::kWarning : Severity::kInfo, "file-note", in.name, note.text,
            "");
      }
      checkOrder(in.name, p, addFinding);
    }
  }

  // The validity findings exclude one another, but the key and signature tests are separate, so
  // one certificate can get several findings. An MD5-RSA one that is not self-signed gets both
  // weak-signature and signature-unverified.
  void certificateFindings() {
    for (const CertPtr& cert : set_.certs) {
      const CertificateInfo& c = info(cert);
      const std::string l = label(c);
      // daysRemaining is negated in the text, so that a count below zero reads as days past.
      if (c.validity == Validity::kExpired) {
        add(Severity::kError, "expired", "Expired: " + l,
            "Expired on " + DateMinuteText(c.notAfter) + " UTC (" +
                std::to_string(-c.daysRemaining) + " days ago).",
            c.id);
      } else if (c.validity == Validity::kExpiringSoon) {
        add(Severity::kWarning, "expiring-soon", "Expires soon: " + l,
            "Expires on " + DateMinuteText(c.notAfter) + " UTC, in " +
                std::to_string(c.daysRemaining) + " days.",
            c.id);
      } else if (c.validity == Validity::kNotYetValid) {
        add(Severity::kError, "not-yet-valid", "Not yet valid: " + l,
            "Valid from " + DateMinuteText(c.notBefore) +
                " UTC. Check the system clock or the certificate dates.",
            c.id);
      }
      const PublicKey& pub = cert->PublicKeyValue();
      if (pub.kind == PublicKeyKind::kRsa) {
        const int64_t bits = BitLength(pub.rsaModulus);
        // The bound itself passes: the 1024-bit key of Keys() is reported and the 2048-bit one is
        // not.
        if (bits < 2048)
          add(Severity::kWarning, "weak-key", "Weak key: " + l,
              "RSA " + std::to_string(bits) +
                  "-bit keys are below the 2048-bit minimum accepted by current browsers and CAs.",
              c.id);
      }
      const SignatureAlgorithm alg = cert->SigAlg();
      // Self-signed certificates are left out, because a client that trusts a root does so for
      // being installed and not for its own signature.
      if (!c.selfSigned && isWeakSignature(alg))
        add(Severity::kWarning, "weak-signature", "Weak signature: " + l,
            c.signatureAlgorithm + " signatures are rejected by modern clients.", c.id);
      // Stands apart from the test above, so it does not depend on selfSigned.
      if (alg == SignatureAlgorithm::kMd2Rsa || alg == SignatureAlgorithm::kMd5Rsa)
        add(Severity::kError, "signature-unverified", "Signature not verified: " + l,
            c.signatureAlgorithm +
                " cannot be verified by this application. This certificate is not accepted as a "
                "verified issuer or self-signed root.",
            c.id);
    }
  }

  // Starts one chain at each end. The order matters: chain() appends to the chains and the
  // findings as it goes.
  void chains() {
    std::vector<CertPtr> endList = ends(set_);
    // The sort must be stable: ends with the same role and subject name keep their pool order, so
    // the report does not depend on the sorting algorithm.
    std::stable_sort(endList.begin(), endList.end(), [this](const CertPtr& x, const CertPtr& y) {
      const CertificateInfo& a = info(x);
      const CertificateInfo& b = info(y);
      // End-entity certificates come before CAs, and names are compared only within one of these
      // groups.
      if (a.isCA != b.isCA) return !a.isCA;
      return a.subjectName < b.subjectName;
    });
    for (const CertPtr& e : endList)
      chain(e);
  }

  // Reads the status from two facts, the length of the chain and whether its last certificate is
  // self-signed, then checks the issuers along it.
  void chain(const CertPtr& end) {
    const std::vector<CertPtr> certs = ChainFrom(set_, end);
    const std::size_t n = certs.size();
    const CertificateInfo& e = info(end);
    Chain ch;
    // This and the other references point into a_.certificates; add() grows only a_.findings, so
    // they stay valid.
    const std::string& leafId = e.id;
    ch.name = e.subjectName;
    for (const CertPtr& c : certs)
      ch.links.push_back({index_.at(c.get())});
    // Only the end certificate is matched with a key; keys of its issuers are not shown on the
    // chain.
    if (KeyPtr k = KeyFor(set_, *end)) ch.keyId = KeyID(k->Public());

    const CertificateInfo& last = info(certs.back());
    // The branches depend on their order. This one takes a lone self-signed certificate that is no
    // CA, the next a lone CA, and the third can then assume at least two links.
    if (last.selfSigned && n == 1 && !last.isCA) {
      ch.status = ChainStatus::kSelfSigned;
      ch.summary = "Self-signed certificate. Clients trust it only if it is installed explicitly.";
      add(Severity::kInfo, "self-signed", "Self-signed: " + ch.name, ch.summary, leafId);
    } else if (last.selfSigned && n == 1) {
      // The one status that adds no finding: a root on its own is neither a problem nor a
      // confirmed chain.
      ch.status = ChainStatus::kRootOnly;
      ch.summary = "A root certificate on its own.";
    } else if (last.selfSigned) {
      ch.status = ChainStatus::kComplete;
      ch.summary = "Complete chain of " + std::to_string(n) + " certificates up to the root " +
                   Quote(last.subjectName) + " provided in your files. Trust is not evaluated.";
      add(Severity::kOk, "chain-complete", "Chain complete: " + ch.name, ch.summary, leafId);
    } else if (n == 1) {
      // One link that is not self-signed: Issuer found nobody, so the summary can name the issuer
      // only from the certificate's own issuer field.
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

    // Starts at 1 because the end itself need not be a CA. The finding carries the issuer's id,
    // and each chain through that issuer adds one of its own.
    for (std::size_t i = 1; i < n; ++i) {
      const CertificateInfo& issuer = info(certs[i]);
      if (issuer.isCA) continue;
      add(Severity::kWarning, "issuer-not-ca",
          "Issuer is not marked as a CA: " + issuer.subjectName,
          "It signed " + info(certs[i - 1]).subjectName +
              " but lacks the CA basic constraint; clients will reject this chain.",
          issuer.id);
    }

    // Reports the first issuer above the end that is still valid now but stops before the end
    // does. With a leaf to 2035 and an issuer to 2030 it is reported in 2026; an issuer that ended
    // in January 2026 is passed over here.
    for (std::size_t i = 1; i < n; ++i) {
      const CertificateInfo& issuer = info(certs[i]);
      if (issuer.notAfter < e.notAfter && now_ < issuer.notAfter) {
        add(Severity::kInfo, "issuer-expires-first",
            "Issuer expires before the certificate: " + issuer.subjectName,
            "The chain stops being valid on " + DateText(issuer.notAfter) + " UTC, before " +
                e.subjectName + " expires.",
            issuer.id);
        // One such finding is enough for a chain; issuers further up are not reported.
        break;
      }
    }
    a_.chains.push_back(std::move(ch));
  }

  // Explains a missing issuer when the pool holds a certificate of the right name that did not
  // sign this one.
  void signatureMismatches() {
    for (const CertPtr& c : set_.certs) {
      // Past this line no other certificate in the pool both has the issuer's name and verifies
      // the signature, so the check below only tells a failed signature from one that gives some
      // other outcome.
      if (IsSelfSigned(*c) || Issuer(set_, *c)) continue;
      CertPtr named;
      for (const CertPtr& d : set_.certs) {
        // Only the first certificate of that name in pool order is looked at, even when several
        // share it. The pool holds each certificate once, so comparing pointers is enough to leave
        // out c itself.
        if (d != c && Equal(d->Subject().der, c->Issuer().der)) {
          named = d;
          break;
        }
      }
      if (!named) continue;
      const SignatureCheck r =
          CheckSignature(c->SigAlg(), c->TbsDer(), c->Signature(), named->PublicKeyValue());
      // Any outcome but kFailed adds nothing: a signature that could not be checked is not called
      // wrong.
      if (r != SignatureCheck::kFailed) continue;
      add(Severity::kError, "signature-mismatch",
          "Issuer signature does not verify: " + info(c).subjectName,
          "A certificate named " + Quote(info(named).subjectName) +
              " was provided, but it did not sign this certificate. It may be a different "
              "generation of the issuer.",
          info(c).id);
    }
  }

  // Pairs each pooled key with the first certificate that has its public key. When a renewed
  // certificate reuses the key, only the earlier one in the pool is named.
  void keys() {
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
        // A key without a partner is an error only when there are certificates to compare with; in
        // a workspace of keys alone it is information.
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
    // Depends on the whole pool, so it comes once, after the loop. With no certificates there is
    // nothing to match and nothing is said.
    if (set_.keys.empty() && !set_.certs.empty())
      add(Severity::kInfo, "no-key", "No private key provided",
          "Key\u2013certificate matching was not checked. Add a .key, .pem or .pfx file "
          "containing the private key to check it.",
          "");
  }

  // The most severe finding decides, so errors are tested before warnings.
  void verdict() {
    // Tested before the counts, so a warning from a file note alone does not change the verdict of
    // a workspace without certificates and keys.
    if (set_.certs.empty() && set_.keys.empty()) {
      a_.verdict = Severity::kInfo;
      a_.verdictText = "Open certificate files to start.";
    } else if (a_.counts.count(Severity::kError)) {
      a_.verdict = Severity::kError;
      a_.verdictText =
          "Problems need attention. Review findings and files that were not inspected.";
    } else if (a_.counts.count(Severity::kWarning)) {
      a_.verdict = Severity::kWarning;
      a_.verdictText = "Warnings need review. Some checks or files may be incomplete.";
    } else {
      a_.verdict = Severity::kOk;
      a_.verdictText = "No problems found in the provided files.";
    }
  }

  const std::vector<Input>& inputs_;
  Instant now_;
  int64_t soonDays_;
  Pool set_;
  Analysis a_;
  // Keyed by the address of the pooled object. That works because the pool keeps one object for
  // each id and holds it as long as the Builder lives.
  std::unordered_map<const Certificate*, std::size_t> index_;
};

// A span below one day, such as 0 or -5, is replaced by 30 days before any stage sees it. The
// Builder is a temporary, and `inputs` outlives it.
Analysis Analyze(const std::vector<Input>& inputs, Instant now, int64_t expiringSoonDays) {
  if (expiringSoonDays < 1) expiringSoonDays = 30;
  return Builder(inputs, now, expiringSoonDays).Run();
}

}  // namespace reference

namespace {

// ---- Certificates built here ---------------------------------------------------

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct P8Free {
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};

enum class KeyType { kEc, kEd25519, kRsa, kDsa };

// A key in the forms the tests need: to sign with, to embed in a certificate, and to place in a
// file.
struct SigningKey {
  KeyType type;
  Pkey pkey;
  // Copied as it is into the certificates built for this key, so all of them carry the same key
  // bytes.
  Bytes spki;   // SubjectPublicKeyInfo
  KeyPtr priv;  // the private key as the reader gives it (none for DSA)
};

// A bad literal aborts, as other setup failures here do: the certificates could not be built
// without it.
Bytes Oid(const char* dotted) {
  Bytes contents;
  if (!der::OidFromString(dotted, contents)) std::abort();
  return der::Tlv(der::kOid, contents);
}

// With a null pointer given, OpenSSL allocates the output itself, so it must go back through
// OPENSSL_free once copied.
Bytes Spki(EVP_PKEY* k) {
  unsigned char* out = nullptr;
  const int n = i2d_PUBKEY(k, &out);
  if (n <= 0) std::abort();
  Bytes b(out, out + n);
  OPENSSL_free(out);
  return b;
}

// Takes the key through PKCS#8 and the program's own parser, so that the pools hold the same kind
// of key object as a file that was read.
KeyPtr ReaderKey(EVP_PKEY* k) {
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free> p8(EVP_PKEY2PKCS8(k));
  if (!p8) std::abort();
  unsigned char* out = nullptr;
  const int n = i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &out);
  if (n <= 0) std::abort();
  Bytes der(out, out + n);
  OPENSSL_clear_free(out, static_cast<std::size_t>(n));
  auto key = ParsePkcs8PrivateKey(der);
  // Wiped before the result is looked at, so the private bytes are cleared on the failing path
  // too.
  SecureWipe(der);
  if (!key.ok()) std::abort();
  return *key;
}

// Key generation and LoadPem both answer null on failure; the check here covers them all. DSA keys
// sign certificates but are never put in a file, so they get no reader form.
SigningKey MakeKey(KeyType type, Pkey pkey) {
  if (!pkey) std::abort();
  SigningKey k{type, std::move(pkey), {}, nullptr};
  k.spki = Spki(k.pkey.get());
  if (type != KeyType::kDsa) k.priv = ReaderKey(k.pkey.get());
  return k;
}

Pkey LoadPem(const std::string& path) {
  const std::string text = olvanta::testing::ReadFileText(path);
  // The BIO reads from `text` without copying it. `text` is declared first and so is destroyed
  // after the BIO.
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  return Pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// The keys every pool draws from: several P-256 keys, Ed25519, RSA 1024 and
// 2048 bits, and DSA (never verified by the analysis).
const std::vector<SigningKey>& Keys() {
  // Made once, at first use. The positions are relied on below: 0 to 5 are P-256, 6 is Ed25519, 7
  // and 8 are RSA with 1024 and 2048 bits, 9 is DSA. All but the DSA key are new in each run, so a
  // seed repeats the shape of a pool but not its bytes.
  static const std::vector<SigningKey> keys = [] {
    std::vector<SigningKey> k;
    for (int i = 0; i < 6; ++i)
      k.push_back(MakeKey(KeyType::kEc, Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))));
    k.push_back(MakeKey(KeyType::kEd25519, Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))));
    k.push_back(MakeKey(KeyType::kRsa,
                        Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{1024}))));
    k.push_back(MakeKey(KeyType::kRsa,
                        Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t{2048}))));
    k.push_back(MakeKey(KeyType::kDsa, LoadPem(olvanta::testing::TestData("x509/keys/dsa.pem"))));
    return k;
  }();
  return keys;
}

enum class Hash { kSha256, kSha1, kMd5 };

// The AlgorithmIdentifier and the message digest for a signature by `key`.
std::pair<Bytes, const EVP_MD*> Algorithm(KeyType type, Hash hash) {
  // The hash is a wish, not a promise: P-256 has no MD5 form here and uses SHA-256 instead, while
  // Ed25519 and DSA ignore the argument.
  switch (type) {
    case KeyType::kEc:
      return hash == Hash::kSha1
                 ? std::pair{der::Sequence({Oid("1.2.840.10045.4.1")}), EVP_sha1()}
                 : std::pair{der::Sequence({Oid("1.2.840.10045.4.3.2")}), EVP_sha256()};
    case KeyType::kEd25519:
      // Ed25519 hashes internally, and OpenSSL requires a null digest for it.
      return {der::Sequence({Oid("1.3.101.112")}), nullptr};
    case KeyType::kRsa:
      // The RSA identifiers carry an explicit NULL parameter, which the ECDSA and Ed25519 ones
      // must leave out.
      if (hash == Hash::kMd5)
        return {der::Sequence({Oid("1.2.840.113549.1.1.4"), der::Null()}), EVP_md5()};
      if (hash == Hash::kSha1)
        return {der::Sequence({Oid("1.2.840.113549.1.1.5"), der::Null()}), EVP_sha1()};
      return {der::Sequence({Oid("1.2.840.113549.1.1.11"), der::Null()}), EVP_sha256()};
    case KeyType::kDsa:
      return {der::Sequence({Oid("2.16.840.1.101.3.4.3.2")}), EVP_sha256()};
  }
  std::abort();
}

// Uses the one-shot EVP_DigestSign because Ed25519 does not support signing in pieces.
Bytes Sign(const SigningKey& key, const EVP_MD* md, ByteView tbs) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key.pkey.get()) != 1)
    std::abort();
  std::size_t len = 0;
  // The call without a buffer gives the largest possible length, not the final one.
  if (EVP_DigestSign(ctx.get(), nullptr, &len, tbs.data(), tbs.size()) != 1) std::abort();
  Bytes sig(len);
  if (EVP_DigestSign(ctx.get(), sig.data(), &len, tbs.data(), tbs.size()) != 1) std::abort();
  // ECDSA and DSA signatures are DER and vary in length, so the second call can write less than
  // was reserved. Unused bytes left at the end would become part of the signature.
  sig.resize(len);
  return sig;
}

// O=Olvanta Equivalence, CN=`cn`, the CN as PrintableString or UTF8String.
Bytes Name(const std::string& cn, bool utf8) {
  // One attribute in a SET of its own, as a distinguished name wants it.
  auto attr = [](const char* oid, Bytes value) {
    return der::Set({der::Sequence({Oid(oid), value})});
  };
  return der::Sequence({attr("2.5.4.10", der::PrintableString("Olvanta Equivalence")),
                        attr("2.5.4.3", utf8 ? der::Utf8String(cn) : der::PrintableString(cn))});
}

Bytes UtcTime(const char* yymmdd) {
  // Midnight UTC of the day: "250101" becomes "250101000000Z", the start of 1 January 2025. X.509
  // reads years 00 to 49 as 20xx.
  const std::string t = std::string(yymmdd) + "000000Z";
  return der::Tlv(der::kUtcTime,
                  ByteView(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
}

// Basic constraints that say CA, basic constraints present without the CA flag, and no such
// extension at all.
enum class CaFlag { kCa, kNotCa, kAbsent };

// What Build needs for one certificate. The issuer's name and the signing key are set separately,
// so a spec can name one party and be signed by another, which gives a signature that does not
// verify.
struct CertSpec {
  Bytes subject, issuer;
  // Positions in Keys(). They have no default and must be set before Build.
  std::size_t subjectKey, signingKey;
  Hash hash = Hash::kSha256;
  const char* notBefore = "250101";
  const char* notAfter = "350101";
  CaFlag ca = CaFlag::kCa;
  int64_t serial = 1;
};

// Assembles and signs the DER, then reads it with ParseCertificate, so the tests use certificates
// in the form the program itself makes.
CertPtr Build(const CertSpec& s) {
  const std::vector<SigningKey>& keys = Keys();
  const SigningKey& signer = keys[s.signingKey];
  // The signer's key type picks the algorithm; the subject's key plays no part in it.
  auto [alg, md] = Algorithm(signer.type, s.hash);
  // The value 2 stands for X.509 version 3, the version that allows the extensions added below.
  std::vector<Bytes> tbs = {der::Explicit(0, der::Integer(2)),
                            der::Integer(s.serial),
                            alg,
                            s.issuer,
                            der::Sequence({UtcTime(s.notBefore), UtcTime(s.notAfter)}),
                            s.subject,
                            keys[s.subjectKey].spki};
  if (s.ca != CaFlag::kAbsent) {
    // DER leaves out a field that has its default value, so "not a CA" is an empty sequence and
    // not an encoded FALSE.
    const Bytes bc = s.ca == CaFlag::kCa ? der::Sequence({der::Boolean(true)}) : der::Sequence({});
    tbs.push_back(der::Explicit(
        3, der::Sequence(
               {der::Sequence({Oid("2.5.29.19"), der::Boolean(true), der::OctetString(bc)})})));
  }
  const Bytes tbsDer = der::Sequence(tbs);
  const Bytes sig = Sign(signer, md, tbsDer);
  // The outer algorithm must repeat the one inside the signed part, hence the same `alg` twice.
  const Bytes cert = der::Sequence({tbsDer, alg, der::BitStringBytes(sig)});
  auto parsed = ParseCertificate(cert);
  if (!parsed.ok()) {
    ADD_FAILURE() << "built certificate not read: " << parsed.error().Message();
    std::abort();
  }
  return *parsed;
}

// Wraps lists as if a file had been read. Certificates passed to several files are the same
// objects there; a separate object needs its own ParseCertificate call.
Input File(std::string name, std::vector<CertPtr> certs, std::vector<KeyPtr> keys = {},
           Format format = Format::kPem) {
  auto p = std::make_shared<Parsed>();
  p->format = std::move(format);
  p->certificates = std::move(certs);
  p->keys = std::move(keys);
  return Input{std::move(name), std::move(p)};
}

// ---- Random pools ---------------------------------------------------------------

// A random workspace from `seed`: a few named parties (a name and a key; names
// repeat with other keys), certificates between them (self-issued, issued by
// another party, or signed with a key that is not the issuer's), spread over
// one to four files with duplicates, plus some private keys. Every name
// starts with `namePrefix`.
std::vector<Input> RandomWorkspace(unsigned seed, int maxCerts,
                                   const std::string& namePrefix = "") {
  // All choices come from this one generator in a fixed order. A draw added or removed anywhere
  // shifts the later ones, and each seed then gives another pool.
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto chance = [&](int percent) { return pick(100) < percent; };
  const std::size_t keyCount = Keys().size();

  static const char* kNames[] = {"Root A", "Root B", "Inter", "Inter", "Leaf", "alpha", "Beta"};
  struct Party {
    Bytes name;
    std::size_t key;
  };
  std::vector<Party> parties;
  // From 2 to 8 parties.
  const int partyCount = 2 + pick(7);
  for (int i = 0; i < partyCount; ++i) {
    // "Inter" is listed twice and half of the names get no number, so parties of one name with
    // different keys are common.
    const std::string cn =
        namePrefix + kNames[pick(7)] + (chance(50) ? std::string() : " " + std::to_string(pick(3)));
    parties.push_back(
        {Name(cn, chance(15)), static_cast<std::size_t>(pick(static_cast<int>(keyCount)))});
  }

  // Seen from TestNow, 1 June 2026, the first date is past and the second is 19 days ahead, inside
  // the 30-day span. "300101" is listed twice so that equal end dates come up often.
  static const char* kEnds[] = {"260101", "260620", "300101", "300101", "350101", "330601"};
  std::vector<CertPtr> certs;
  const int certCount = 1 + pick(maxCerts);
  for (int i = 0; i < certCount; ++i) {
    const Party& subject = parties[pick(partyCount)];
    // At least 30 in 100 are self-issued; the second draw can also hit the subject.
    const Party& issuer = chance(30) ? subject : parties[pick(partyCount)];
    CertSpec s;
    s.subject = subject.name;
    s.issuer = issuer.name;
    s.subjectKey = subject.key;
    // In about one case of eight the key is drawn anew, which mostly gives a signature that the
    // named issuer's key does not verify.
    s.signingKey =
        chance(12) ? static_cast<std::size_t>(pick(static_cast<int>(keyCount))) : issuer.key;
    // One draw for three shares: 0 to 7 gives MD5, 8 to 19 SHA-1 and the other 80 SHA-256.
    // Algorithm may replace the choice to suit the key.
    const int h = pick(100);
    s.hash = h < 8 ? Hash::kMd5 : h < 20 ? Hash::kSha1 : Hash::kSha256;
    s.notBefore = chance(8) ? "270101" : "250101";
    s.notAfter = kEnds[pick(6)];
    // 65 in 100 are CAs; the rest is split evenly between the other two forms.
    s.ca = chance(65) ? CaFlag::kCa : chance(50) ? CaFlag::kNotCa : CaFlag::kAbsent;
    // Serials differ within a workspace and between seeds: seed 1 starts at 2000 and seed 2 at
    // 3000. This holds while a pool has at most 1000 certificates.
    s.serial = 1000 + i + static_cast<int64_t>(seed) * 1000;
    certs.push_back(Build(s));
  }
  // Separately parsed copies of some certificates: equal DER, other objects.
  for (CertPtr& c : certs)
    if (chance(10)) c = *ParseCertificate(c->Der());

  const int fileCount = 1 + pick(4);
  std::vector<std::vector<CertPtr>> files(static_cast<std::size_t>(fileCount));
  for (const CertPtr& c : certs) {
    // This first placement puts each certificate in some file. The two extra ones below can fall
    // in the same file or in another, which gives duplicates of both kinds.
    files[static_cast<std::size_t>(pick(fileCount))].push_back(c);
    if (chance(15)) files[static_cast<std::size_t>(pick(fileCount))].push_back(c);
    if (chance(8))
      files[static_cast<std::size_t>(pick(fileCount))].push_back(*ParseCertificate(c->Der()));
  }
  std::vector<Input> inputs;
  // Only a label on the parse result; nothing is encoded in that format. PKCS #7 and PKCS #12 turn
  // the bundle order check off.
  static const Format kFormats[] = {Format::kPem, Format::kPem,   Format::kPem,
                                    Format::kDer, Format::kPkcs7, Format::kPkcs12};
  for (int f = 0; f < fileCount; ++f) {
    auto& list = files[static_cast<std::size_t>(f)];
    if (chance(50)) std::shuffle(list.begin(), list.end(), rng);
    std::vector<KeyPtr> keys;
    // Goes on with 30 in 100 each time, so most files have no key and a few have several. Drawing
    // the DSA key adds nothing.
    while (chance(30)) {
      const SigningKey& k = Keys()[static_cast<std::size_t>(pick(static_cast<int>(keyCount)))];
      if (k.priv) keys.push_back(k.priv);
    }
    // Some later files are also called file0.pem, so that two inputs can share a name.
    const std::string name = "file" + std::to_string(chance(15) ? 0 : f) + ".pem";
    inputs.push_back(File(name, std::move(list), std::move(keys), kFormats[pick(6)]));
  }
  return inputs;
}

// The half second shows whether both analyses cut the time of the report in the same way.
Instant TestNow() {
  return *Instant::ParseRfc3339("2026-06-01T00:00:00.5Z");
}

std::string Json(const Analysis& a) {
  auto text = ReportJSON(a);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

// Compares by id, so both sides may hold different objects for one certificate. A null entry
// becomes "(none)", which lets a missing issuer be compared as well.
std::vector<std::string> Ids(const std::vector<CertPtr>& list) {
  std::vector<std::string> out;
  for (const CertPtr& c : list)
    out.push_back(c ? CertificateID(*c) : "(none)");
  return out;
}

// Analyze and the public relations answer exactly as the reference does.
void ExpectSameAsReference(const std::vector<Input>& inputs, const std::string& what) {
  // A failed ASSERT leaves only this function, so callers with many pools test HasFatalFailure to
  // stop. The trace adds `what` to each failure message.
  SCOPED_TRACE(what);
  const std::string want = Json(reference::Analyze(inputs, TestNow(), 30));
  const std::string got = Json(Analyze(inputs, TestNow(), 30));
  ASSERT_EQ(got, want);
  // With a cache: filled by the first analysis, answering the second.
  AnalysisCache cache;
  ASSERT_EQ(Json(Analyze(inputs, TestNow(), 30, {}, &cache)), want);
  ASSERT_EQ(Json(Analyze(inputs, TestNow(), 30, {}, &cache)), want);

  // The JSON shows only what the chains and findings use; from here on the relations are compared
  // for each certificate.
  const reference::Pool pool = reference::NewPool(inputs);
  const Set set = NewSet(inputs);
  // Fatal because the loop below uses one index for both lists.
  ASSERT_EQ(Ids(set.certs), Ids(pool.certs));
  EXPECT_EQ(Ids(ends(set)), Ids(reference::ends(pool)));
  for (std::size_t i = 0; i < set.certs.size(); ++i) {
    EXPECT_EQ(Ids({Issuer(set, *set.certs[i])}), Ids({reference::Issuer(pool, *pool.certs[i])}));
    EXPECT_EQ(Ids(ChainFrom(set, set.certs[i])), Ids(reference::ChainFrom(pool, pool.certs[i])));
  }
}

// The pool and relations kept in a cache serve the next analysis only when
// it has the very same inputs; inputs renamed, reordered, or read again into
// another parse result answer as a fresh analysis of them does.
TEST(AnalysisEquivalence, KeptPoolOnlyForTheSameInputs) {
  for (unsigned seed = 2001; seed <= 2006; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<Input> inputs = RandomWorkspace(seed, 40);
    // The variants below need a second input to swap and to read again.
    if (inputs.size() < 2) continue;
    AnalysisCache cache;
    (void)Analyze(inputs, TestNow(), 30, {}, &cache);
    EXPECT_NE(cache.KeptPool(inputs), nullptr);

    std::vector<Input> renamed = inputs;
    renamed[0].name += ".renamed";
    std::vector<Input> reordered = inputs;
    std::swap(reordered[0], reordered[1]);
    std::vector<Input> reread = inputs;
    // A copy with the same contents in a new object: equal certificates alone must not make the
    // kept pool usable.
    reread[1].parsed = std::make_shared<const Parsed>(*inputs[1].parsed);
    // Each entry differs from the one before it. `inputs` comes last, although it was analysed
    // first, to show that the cache keeps the latest pool only.
    for (const auto* other : {&renamed, &reordered, &reread, &inputs}) {
      EXPECT_EQ(cache.KeptPool(*other), nullptr);  // the kept pool is the one before
      const std::string want = Json(reference::Analyze(*other, TestNow(), 30));
      ASSERT_EQ(Json(Analyze(*other, TestNow(), 30, {}, &cache)), want);
      ASSERT_EQ(Json(Analyze(*other, TestNow(), 30, {}, &cache)), want);  // kept this time
      EXPECT_NE(cache.KeptPool(*other), nullptr);
    }
  }
}

TEST(AnalysisEquivalence, RandomSmallPools) {
  std::set<std::string> seen;  // finding codes and chain statuses met
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::vector<Input> inputs = RandomWorkspace(seed, 14);
    ExpectSameAsReference(inputs, "seed " + std::to_string(seed));
    // Stops at the first seed that fails, so that its difference is not buried under those of
    // later seeds.
    if (::testing::Test::HasFatalFailure()) return;
    const Analysis a = Analyze(inputs, TestNow(), 30);
    for (const Finding& f : a.findings)
      seen.insert(f.code);
    for (const Chain& c : a.chains)
      seen.insert(std::string(c.status.Text()));
  }
  // The pools reach every relation the optimised paths take shortcuts in.
  for (const char* want :
       {"bundle-order", "signature-mismatch", "signature-unverified", "weak-signature", "weak-key",
        "issuer-not-ca", "issuer-expires-first", "key-match", "key-mismatch", "self-signed",
        "root-only", "complete", "issuer-missing", "root-not-provided"})
    EXPECT_TRUE(seen.count(want)) << want;
}

TEST(AnalysisEquivalence, RandomLargerPools) {
  for (unsigned seed = 1001; seed <= 1012; ++seed) {
    ExpectSameAsReference(RandomWorkspace(seed, 90), "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Pools long enough for every stage to go to the worker threads (the
// random pools above stay below kParallelFromItems, so they run on the
// calling thread): random workspaces side by side, each with names of its
// own, so that the issuer searches stay as small as in one of them.
TEST(AnalysisEquivalence, PoolsForTheWorkerThreads) {
  for (unsigned seed = 3001; seed <= 3003; ++seed) {
    std::vector<Input> inputs;
    std::size_t read = 0;
    // Counts certificates before duplicates are merged. Aiming at twice the threshold leaves room
    // for that loss, and for the certificates that start no chain.
    for (unsigned part = 0; read < 2 * kParallelFromItems; ++part)
      for (Input& in : RandomWorkspace(seed * 100 + part, 20, "W" + std::to_string(part) + " ")) {
        // Must come before the move, which leaves in.parsed empty.
        read += in.parsed->certificates.size();
        inputs.push_back(std::move(in));
      }
    const Analysis a = Analyze(inputs, TestNow(), 30);
    // These three guard the premise of the test: with smaller lists the comparison would pass
    // without using the worker threads.
    ASSERT_GE(a.certificates.size(), kParallelFromItems);
    ASSERT_GE(a.chains.size(), kParallelFromItems);
    ASSERT_GE(a.findings.size(), kParallelFromItems);
    ExpectSameAsReference(inputs, "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Shapes the random pools meet only by chance: generations of one
// intermediate (same name and key, equal and different end dates, in both
// pool orders), a cross-signed pair, an issuer loop, an issuer of the same
// name with another key, and a leaf whose issuer's name differs only in its
// string type.
TEST(AnalysisEquivalence, ChosenShapes) {
  const Bytes root = Name("Root A", false), rootB = Name("Root B", false);
  const Bytes inter = Name("Inter", false), leaf = Name("Leaf", false);
  // `key` and `signer` are positions in Keys(). Keys 0 and 1 belong to the roots, 2 and 3 to the
  // two holders of the name Inter, 4 to the leaf, 5 and 6 to the loop.
  auto cert = [](Bytes subject, Bytes issuer, std::size_t key, std::size_t signer,
                 const char* notAfter, int64_t serial, CaFlag ca = CaFlag::kCa) {
    CertSpec s;
    s.subject = std::move(subject);
    s.issuer = std::move(issuer);
    s.subjectKey = key;
    s.signingKey = signer;
    s.notAfter = notAfter;
    s.serial = serial;
    s.ca = ca;
    return Build(s);
  };
  const CertPtr rA = cert(root, root, 0, 0, "350101", 1);
  const CertPtr rB = cert(rootB, rootB, 1, 1, "350101", 2);
  const CertPtr i30 = cert(inter, root, 2, 0, "300101", 3);
  const CertPtr i30b = cert(inter, rootB, 2, 1, "300101", 4);
  const CertPtr i28 = cert(inter, root, 2, 0, "280101", 5);
  // Has the name the leaf asks for and a later end date than i30, but another key. It must not win
  // by its date, and when it is the only Inter in the pool the leaf gets a signature mismatch.
  const CertPtr iOther = cert(inter, root, 3, 0, "330101", 6);
  const CertPtr l = cert(leaf, inter, 4, 2, "270101", 7, CaFlag::kNotCa);
  // Signed with the right key, but its issuer name is a UTF8String while those of the
  // intermediates are PrintableStrings, so no issuer may be found.
  const CertPtr lUtf8 = cert(Name("Leaf", true), Name("Inter", true), 4, 2, "270101", 8);
  // The same name and key as rA, issued by Root B. It verifies i30 as well as rA does; where both
  // are present rA wins, 2035 against 2034.
  const CertPtr crossAB = cert(root, rootB, 0, 1, "340101", 9);
  const CertPtr crossBA = cert(rootB, root, 1, 0, "340101", 10);
  const CertPtr loopA = cert(Name("Loop A", false), Name("Loop B", false), 5, 6, "300101", 11);
  const CertPtr loopB = cert(Name("Loop B", false), Name("Loop A", false), 6, 5, "300101", 12);

  // Many certificates of one name that issue each other, with other keys,
  // bad signatures, MD5 and DSA: every one is a candidate issuer of every
  // other.
  std::vector<CertPtr> sameName;
  for (int i = 0; i < 16; ++i) {
    CertSpec s;
    s.subject = s.issuer = inter;
    // Keys 0 to 8 come round again from i = 9, so some keys have two holders. Numbers 0 and 9 both
    // hold key 0 and both end in June 2033, a tie that pool order settles for number 0.
    s.subjectKey = static_cast<std::size_t>(i % 9);
    s.signingKey = static_cast<std::size_t>((i * 5) % 10);
    s.hash = i % 7 == 3 ? Hash::kMd5 : Hash::kSha256;
    s.notAfter = i % 3 ? "300101" : "330601";
    s.serial = 100 + i;
    sameName.push_back(Build(s));
  }
  // Signed with key 2, held by numbers 2 and 11 with equal end dates. Number 2 is chosen as the
  // earlier one; number 0 signed it and is self-signed, so the chain has three links.
  sameName.push_back(l);

  // In "generations" the leaf drops i28 for its earlier end and takes i30, which precedes i30b, so
  // its chain ends at rA. In the other order i30b comes first and leads to rB. The two
  // cross-signed roots alone issue each other, so that pool has no ends.
  const std::vector<std::pair<std::string, std::vector<Input>>> cases = {
      {"one name, many keys", {File("same.pem", sameName)}},
      {"generations", {File("a.pem", {l, i28, i30, i30b, rA, rB})}},
      {"generations, other order",
       {File("a.pem", {i30b, l, i30, i28}), File("b.p7b", {rB, rA}, {}, Format::kPkcs7)}},
      {"same name, other key", {File("a.pem", {l, iOther, rA}), File("b.pem", {lUtf8})}},
      {"cross-signed roots", {File("a.pem", {l, i30, crossAB, crossBA, rA, rB})}},
      {"cross-signed roots only", {File("a.pem", {crossAB, crossBA})}},
      {"loop", {File("loop.pem", {loopA, loopB, loopA})}},
      {"everything",
       {File("x.pem", {loopB, lUtf8, i30b, crossBA, l, iOther, i28, rB, crossAB, loopA, i30, rA},
             {Keys()[4].priv, Keys()[6].priv})}},
  };
  for (const auto& [what, inputs] : cases)
    ExpectSameAsReference(inputs, what);
}

}  // namespace
}  // namespace olvanta::certs
