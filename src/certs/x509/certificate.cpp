// The X.509 certificate reader (RFC 5280 §4.1 and the extensions of §4.2.1
// that the descriptions use).

#include "certs/x509/certificate.h"

#include <string_view>
#include <unordered_set>

#include "certs/crypto/digest.h"
#include "certs/der/der.h"
#include "certs/keys/oids.h"
#include "certs/x509/algorithms.h"
#include "certs/x509/internal.h"
#include "certs/x509/oids.h"

namespace olvanta::certs {

namespace {

Error Malformed() {
  return Error("x509: malformed certificate");
}

// Certificates carry serials of up to 20 octets (RFC 5280 §4.1.2.2); real
// ones exceed that now and then, so the limit here is generous.
constexpr std::size_t kMaxSerialBytes = 64;

// ---- Signature algorithms --------------------------------------------------

enum class PssHash { kNone, kSha256, kSha384, kSha512 };

// HashAlgorithm ::= AlgorithmIdentifier with absent or NULL parameters, for
// SHA-256, SHA-384 or SHA-512.
PssHash ReadPssHash(ByteView algIdContents) {
  der::Reader r(algIdContents);
  auto oid = r.ReadOid();
  if (!oid.ok()) return PssHash::kNone;
  if (!r.AtEnd() && !r.ReadNull().ok()) return PssHash::kNone;
  if (!r.ExpectEnd().ok()) return PssHash::kNone;
  if (Equal(*oid, oids::kSha256)) return PssHash::kSha256;
  if (Equal(*oid, oids::kSha384)) return PssHash::kSha384;
  if (Equal(*oid, oids::kSha512)) return PssHash::kSha512;
  return PssHash::kNone;
}

// RSASSA-PSS-params ::= SEQUENCE {
//   hashAlgorithm    [0] HashAlgorithm DEFAULT sha1,
//   maskGenAlgorithm [1] MaskGenAlgorithm DEFAULT mgf1SHA1,
//   saltLength       [2] INTEGER DEFAULT 20,
//   trailerField     [3] TrailerField DEFAULT trailerFieldBC }  (RFC 4055 §3.1)
// Only the three combinations "hash H, MGF1 with H, salt = |H|, trailer 1"
// are recognised.
SignatureAlgorithm ReadPssParams(const der::Element& params) {
  if (params.tag != der::kSequence) return SignatureAlgorithm::kUnknown;
  der::Reader r(params.contents);
  auto hashField = r.ReadNested(der::ContextConstructed(0));
  if (!hashField.ok()) return SignatureAlgorithm::kUnknown;
  auto hashAlg = hashField->Read(der::kSequence);
  if (!hashAlg.ok() || !hashField->ExpectEnd().ok()) return SignatureAlgorithm::kUnknown;
  PssHash hash = ReadPssHash(*hashAlg);
  if (hash == PssHash::kNone) return SignatureAlgorithm::kUnknown;

  auto mgfField = r.ReadNested(der::ContextConstructed(1));
  if (!mgfField.ok()) return SignatureAlgorithm::kUnknown;
  auto mgf = mgfField->ReadNested(der::kSequence);
  if (!mgf.ok() || !mgfField->ExpectEnd().ok()) return SignatureAlgorithm::kUnknown;
  auto mgfOid = mgf->ReadOid();
  if (!mgfOid.ok() || !Equal(*mgfOid, oids::kMgf1)) return SignatureAlgorithm::kUnknown;
  auto mgfHash = mgf->Read(der::kSequence);
  if (!mgfHash.ok() || !mgf->ExpectEnd().ok() || ReadPssHash(*mgfHash) != hash)
    return SignatureAlgorithm::kUnknown;

  auto saltField = r.ReadNested(der::ContextConstructed(2));
  if (!saltField.ok()) return SignatureAlgorithm::kUnknown;
  auto salt = saltField->ReadInt64();
  if (!salt.ok() || !saltField->ExpectEnd().ok()) return SignatureAlgorithm::kUnknown;

  if (r.Peek(der::ContextConstructed(3))) {
    // DER leaves the default out; an explicit 1 is accepted as well.
    auto trailerField = r.ReadNested(der::ContextConstructed(3));
    if (!trailerField.ok()) return SignatureAlgorithm::kUnknown;
    auto trailer = trailerField->ReadInt64();
    if (!trailer.ok() || *trailer != 1 || !trailerField->ExpectEnd().ok())
      return SignatureAlgorithm::kUnknown;
  }
  if (!r.ExpectEnd().ok()) return SignatureAlgorithm::kUnknown;

  switch (hash) {
    case PssHash::kSha256:
      return *salt == 32 ? SignatureAlgorithm::kSha256RsaPss : SignatureAlgorithm::kUnknown;
    case PssHash::kSha384:
      return *salt == 48 ? SignatureAlgorithm::kSha384RsaPss : SignatureAlgorithm::kUnknown;
    case PssHash::kSha512:
      return *salt == 64 ? SignatureAlgorithm::kSha512RsaPss : SignatureAlgorithm::kUnknown;
    case PssHash::kNone:
      break;
  }
  return SignatureAlgorithm::kUnknown;
}

// ---- Extensions ------------------------------------------------------------

struct KnownPurpose {
  std::uint8_t oid[10];
  std::uint8_t size;
};
// Numbered as in ExtKeyUsage.
constexpr KnownPurpose kPurposes[] = {
    {{0x55, 0x1d, 0x25, 0x00}, 4},                                       // 0 any
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01}, 8},               // 1 serverAuth
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x02}, 8},               // 2 clientAuth
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03}, 8},               // 3 codeSigning
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x04}, 8},               // 4 emailProtection
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x05}, 8},               // 5 ipsecEndSystem
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x06}, 8},               // 6 ipsecTunnel
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x07}, 8},               // 7 ipsecUser
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x08}, 8},               // 8 timeStamping
    {{0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x09}, 8},               // 9 OCSPSigning
    {{0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0a, 0x03, 0x03}, 10},  // 10 MS SGC
    {{0x60, 0x86, 0x48, 0x01, 0x86, 0xf8, 0x42, 0x04, 0x01}, 9},         // 11 Netscape SGC
    {{0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x16}, 10},  // 12 MS commercial CS
    {{0x2b, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x3d, 0x01, 0x01}, 10},  // 13 MS kernel CS
};

int PurposeNumber(ByteView oid) {
  for (int i = 0; i < static_cast<int>(std::size(kPurposes)); ++i)
    if (Equal(oid, ByteView(kPurposes[i].oid, kPurposes[i].size))) return i;
  return -1;
}

// IA5String as RFC 5280 asks, or else valid UTF-8: some issuers put
// internationalised names into dNSName and rfc822Name unencoded.
bool IsIa5OrUtf8(ByteView v) {
  bool malformed = false;
  internal::DecodeString(der::kUtf8String, v, malformed);
  return !malformed;
}

}  // namespace

// Fills a Certificate from the DER it owns. A friend of Certificate.
class CertificateParser {
 public:
  // A certificate that owns a copy of `der`, parsed.
  static Result<CertPtr> Run(ByteView der) {
    std::shared_ptr<Certificate> cert(new Certificate());
    cert->der_ = std::make_shared<const Bytes>(der.begin(), der.end());
    CertificateParser parser(*cert);
    OLV_RETURN_IF_ERROR(parser.Parse());
    cert->sha256_ = crypto::Sha256(*cert->der_);
    return CertPtr(std::move(cert));
  }

 private:
  explicit CertificateParser(Certificate& c) : c_(c) {}

  Status Parse();
  Status ParseTbs(ByteView tbs, ByteView& tbsSigAlg);
  Status ParseValidity(ByteView contents);
  Status ParseExtensions(ByteView contents);
  Status ParseExtension(const Extension& ext);
  Status ParseBasicConstraints(ByteView v);
  Status ParseKeyUsage(ByteView v);
  Status ParseExtKeyUsage(ByteView v);
  Status ParseSubjectAltName(ByteView v);
  Status ParseSubjectKeyId(ByteView v);
  Status ParseAuthorityKeyId(ByteView v);

  Certificate& c_;
};

// Certificate ::= SEQUENCE {
//   tbsCertificate      TBSCertificate,
//   signatureAlgorithm  AlgorithmIdentifier,
//   signatureValue      BIT STRING }
Status CertificateParser::Parse() {
  der::Reader top(*c_.der_);
  auto cert = top.ReadNested(der::kSequence);
  if (!cert.ok() || !top.ExpectEnd().ok()) return Malformed();
  auto tbs = cert->ReadElement(der::kSequence);
  if (!tbs.ok()) return Malformed();
  auto sigAlg = cert->ReadElement(der::kSequence);
  if (!sigAlg.ok()) return Error("x509: malformed signature algorithm");
  // A signature with unused bits is no signature of any algorithm here, but
  // the certificate stays readable (its signature check fails).
  auto sig = cert->ReadBitString();
  if (!sig.ok()) return Error("x509: malformed signature");
  if (!cert->ExpectEnd().ok()) return Malformed();
  c_.tbs_ = tbs->full;
  c_.sigAlgDer_ = sigAlg->full;
  c_.signature_ = sig->bytes;

  // The identifier must be well-formed even when it is not recognised.
  der::Reader algId(sigAlg->contents);
  if (!algId.ReadOid().ok()) return Error("x509: malformed signature algorithm");
  if (!algId.AtEnd() && !algId.ReadAny().ok()) return Error("x509: malformed signature algorithm");
  if (!algId.ExpectEnd().ok()) return Error("x509: malformed signature algorithm");
  c_.sigAlg_ = SignatureAlgorithmFromIdentifier(sigAlg->contents);

  ByteView tbsSigAlg;
  OLV_RETURN_IF_ERROR(ParseTbs(tbs->contents, tbsSigAlg));
  // RFC 5280 §4.1.1.2: the outer identifier equals the signed one.
  if (!Equal(tbsSigAlg, c_.sigAlgDer_))
    return Error("x509: signature algorithm differs from the signed one");
  return Ok();
}

// TBSCertificate ::= SEQUENCE {
//   version         [0] EXPLICIT Version DEFAULT v1,
//   serialNumber        CertificateSerialNumber,
//   signature           AlgorithmIdentifier,
//   issuer              Name,
//   validity            Validity,
//   subject             Name,
//   subjectPublicKeyInfo SubjectPublicKeyInfo,
//   issuerUniqueID  [1] IMPLICIT UniqueIdentifier OPTIONAL,  -- v2, v3
//   subjectUniqueID [2] IMPLICIT UniqueIdentifier OPTIONAL,  -- v2, v3
//   extensions      [3] EXPLICIT Extensions OPTIONAL }       -- v3
Status CertificateParser::ParseTbs(ByteView tbs, ByteView& tbsSigAlg) {
  der::Reader r(tbs);
  c_.version_ = 1;
  if (r.Peek(der::ContextConstructed(0))) {
    auto field = r.ReadNested(der::ContextConstructed(0));
    if (!field.ok()) return Malformed();
    auto v = field->ReadInt64();
    if (!v.ok() || !field->ExpectEnd().ok()) return Malformed();
    // An explicitly encoded v1 (0) is not DER but harmless.
    if (*v < 0 || *v > 2) return Error("x509: invalid certificate version");
    c_.version_ = static_cast<int>(*v) + 1;
  }

  auto serial = r.ReadInteger();
  if (!serial.ok()) return Error("x509: malformed serial number");
  if (serial->size() > kMaxSerialBytes) return Error("x509: serial number is too long");
  c_.serial_ = *serial;

  auto sigAlg = r.ReadElement(der::kSequence);
  if (!sigAlg.ok()) return Error("x509: malformed signature algorithm");
  tbsSigAlg = sigAlg->full;

  auto issuer = r.ReadElement(der::kSequence);
  if (!issuer.ok()) return Error("x509: malformed issuer name");
  OLV_RETURN_IF_ERROR(internal::ParseName(*issuer, c_.issuer_));

  auto validity = r.Read(der::kSequence);
  if (!validity.ok()) return Error("x509: malformed validity");
  OLV_RETURN_IF_ERROR(ParseValidity(*validity));

  auto subject = r.ReadElement(der::kSequence);
  if (!subject.ok()) return Error("x509: malformed subject name");
  OLV_RETURN_IF_ERROR(internal::ParseName(*subject, c_.subject_));

  auto spki = r.ReadElement(der::kSequence);
  if (!spki.ok()) return Error("x509: malformed subject public key info");
  c_.spki_ = spki->full;
  OLV_ASSIGN_OR_RETURN(c_.publicKey_, ParseSubjectPublicKeyInfo(spki->full));

  for (int n = 1; n <= 2; ++n) {
    if (!r.Peek(der::ContextPrimitive(n))) continue;
    if (c_.version_ < 2) return Error("x509: unique identifiers require version 2 or 3");
    auto id = r.Read(der::ContextPrimitive(n));
    // UniqueIdentifier ::= BIT STRING
    if (!id.ok() || id->empty() || (*id)[0] > 7) return Malformed();
  }

  if (r.Peek(der::ContextConstructed(3))) {
    if (c_.version_ != 3) return Error("x509: extensions require version 3");
    auto field = r.ReadNested(der::ContextConstructed(3));
    if (!field.ok()) return Error("x509: malformed extensions");
    auto exts = field->Read(der::kSequence);
    if (!exts.ok() || !field->ExpectEnd().ok()) return Error("x509: malformed extensions");
    OLV_RETURN_IF_ERROR(ParseExtensions(*exts));
  }
  if (!r.ExpectEnd().ok()) return Malformed();
  return Ok();
}

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }
// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }
Status CertificateParser::ParseValidity(ByteView contents) {
  der::Reader r(contents);
  Instant* targets[] = {&c_.notBefore_, &c_.notAfter_};
  for (Instant* t : targets) {
    auto e = r.ReadAny();
    if (!e.ok()) return Error("x509: malformed validity");
    Result<Instant> time = Error("");
    if (e->tag == der::kUtcTime) {
      time = der::ParseUtcTime(e->contents);
    } else if (e->tag == der::kGeneralizedTime) {
      time = der::ParseGeneralizedTime(e->contents);
    } else {
      return Error("x509: malformed validity");
    }
    if (!time.ok()) return Error("x509: invalid validity time");
    *t = *time;
  }
  if (!r.ExpectEnd().ok()) return Error("x509: malformed validity");
  return Ok();
}

// Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension
// Extension ::= SEQUENCE {
//   extnID    OBJECT IDENTIFIER,
//   critical  BOOLEAN DEFAULT FALSE,
//   extnValue OCTET STRING }
Status CertificateParser::ParseExtensions(ByteView contents) {
  der::Reader r(contents);
  // The identifiers met so far: a hash set keeps the duplicate test linear
  // in the number of extensions, which a crafted certificate can make large.
  std::unordered_set<std::string_view> seen;
  while (!r.AtEnd()) {
    auto seq = r.ReadNested(der::kSequence);
    if (!seq.ok()) return Error("x509: malformed extensions");
    Extension ext;
    auto oid = seq->ReadOid();
    if (!oid.ok()) return Error("x509: malformed extensions");
    ext.oid = *oid;
    if (seq->Peek(der::kBoolean)) {
      // An explicit FALSE is not DER, but some issuers write it.
      auto critical = seq->ReadBoolean();
      if (!critical.ok()) return Error("x509: malformed extensions");
      ext.critical = *critical;
    }
    auto value = seq->ReadOctetString();
    if (!value.ok() || !seq->ExpectEnd().ok()) return Error("x509: malformed extensions");
    ext.value = *value;
    if (!seen.insert(AsChars(ext.oid)).second)
      return Error("x509: certificate contains duplicate extensions");
    c_.extensions_.push_back(ext);
  }
  for (const Extension& ext : c_.extensions_)
    OLV_RETURN_IF_ERROR(ParseExtension(ext));
  return Ok();
}

Status CertificateParser::ParseExtension(const Extension& ext) {
  ByteView oid = ext.oid;
  if (oid.size() != 3 || oid[0] != 0x55 || oid[1] != 0x1d) return Ok();  // not 2.5.29.x
  if (Equal(oid, oids::kBasicConstraints)) return ParseBasicConstraints(ext.value);
  if (Equal(oid, oids::kKeyUsage)) return ParseKeyUsage(ext.value);
  if (Equal(oid, oids::kExtKeyUsage)) return ParseExtKeyUsage(ext.value);
  if (Equal(oid, oids::kSubjectAltName)) return ParseSubjectAltName(ext.value);
  if (Equal(oid, oids::kSubjectKeyId)) return ParseSubjectKeyId(ext.value);
  if (Equal(oid, oids::kAuthorityKeyId)) return ParseAuthorityKeyId(ext.value);
  return Ok();
}

// BasicConstraints ::= SEQUENCE {
//   cA                BOOLEAN DEFAULT FALSE,
//   pathLenConstraint INTEGER (0..MAX) OPTIONAL }
Status CertificateParser::ParseBasicConstraints(ByteView v) {
  const Error bad("x509: malformed basic constraints extension");
  auto seq = der::ParseOne(v, der::kSequence);
  if (!seq.ok()) return bad;
  der::Reader r(seq->contents);
  BasicConstraints bc;
  if (r.Peek(der::kBoolean)) {
    auto ca = r.ReadBoolean();
    if (!ca.ok()) return bad;
    bc.isCA = *ca;
  }
  if (r.Peek(der::kInteger)) {
    auto len = r.ReadInt64();
    if (!len.ok() || *len < 0) return bad;
    bc.pathLen = *len;
  }
  if (!r.ExpectEnd().ok()) return bad;
  c_.basic_ = bc;
  return Ok();
}

// KeyUsage ::= BIT STRING { digitalSignature (0), ..., decipherOnly (8) }
Status CertificateParser::ParseKeyUsage(ByteView v) {
  der::Reader r(v);
  auto bits = r.ReadBitString();
  if (!bits.ok() || !r.ExpectEnd().ok()) return Error("x509: malformed key usage extension");
  std::uint16_t usage = 0;
  for (int i = 0; i < 9; ++i) {
    std::size_t byte = static_cast<std::size_t>(i) / 8;
    if (byte < bits->bytes.size() && (bits->bytes[byte] & (0x80 >> (i % 8))))
      usage |= static_cast<std::uint16_t>(1u << i);
  }
  c_.keyUsage_ = usage;
  return Ok();
}

// ExtKeyUsageSyntax ::= SEQUENCE SIZE (1..MAX) OF KeyPurposeId
// KeyPurposeId ::= OBJECT IDENTIFIER
Status CertificateParser::ParseExtKeyUsage(ByteView v) {
  const Error bad("x509: malformed extended key usage extension");
  auto seq = der::ParseOne(v, der::kSequence);
  if (!seq.ok()) return bad;
  der::Reader r(seq->contents);
  ExtKeyUsage eku;
  while (!r.AtEnd()) {
    auto oid = r.ReadOid();
    if (!oid.ok()) return bad;
    int n = PurposeNumber(*oid);
    if (n >= 0) {
      eku.known.push_back(n);
    } else {
      eku.unknownOids.push_back(der::OidToString(*oid));
    }
  }
  c_.eku_ = std::move(eku);
  return Ok();
}

// GeneralNames ::= SEQUENCE SIZE (1..MAX) OF GeneralName
// GeneralName ::= CHOICE {
//   otherName                 [0] OtherName,
//   rfc822Name                [1] IA5String,
//   dNSName                   [2] IA5String,
//   x400Address               [3] ORAddress,
//   directoryName             [4] Name,
//   ediPartyName              [5] EDIPartyName,
//   uniformResourceIdentifier [6] IA5String,
//   iPAddress                 [7] OCTET STRING,
//   registeredID              [8] OBJECT IDENTIFIER }
// Only the four primitive kinds that the descriptions show are read; the
// others are skipped without looking inside. Texts are kept as they stand.
Status CertificateParser::ParseSubjectAltName(ByteView v) {
  const Error bad("x509: malformed subject alternative name extension");
  auto seq = der::ParseOne(v, der::kSequence);
  if (!seq.ok()) return bad;
  der::Reader r(seq->contents);
  while (!r.AtEnd()) {
    auto name = r.ReadAny();
    if (!name.ok()) return bad;
    ByteView value = name->contents;
    switch (name->tag) {
      case der::ContextPrimitive(1):
      case der::ContextPrimitive(2):
      case der::ContextPrimitive(6): {
        if (!IsIa5OrUtf8(value)) return bad;
        std::vector<std::string>& list = name->tag == der::ContextPrimitive(1)   ? c_.emails_
                                         : name->tag == der::ContextPrimitive(2) ? c_.dns_
                                                                                 : c_.uris_;
        list.emplace_back(AsChars(value));
        break;
      }
      case der::ContextPrimitive(7):
        if (value.size() != 4 && value.size() != 16)
          return Error("x509: subject alternative name holds an IP address of invalid length");
        c_.ips_.push_back(ToBytes(value));
        break;
      default:
        break;
    }
  }
  return Ok();
}

// SubjectKeyIdentifier ::= KeyIdentifier ::= OCTET STRING
Status CertificateParser::ParseSubjectKeyId(ByteView v) {
  auto id = der::ParseOne(v, der::kOctetString);
  if (!id.ok()) return Error("x509: malformed subject key identifier extension");
  c_.ski_ = id->contents;
  return Ok();
}

// AuthorityKeyIdentifier ::= SEQUENCE {
//   keyIdentifier             [0] KeyIdentifier OPTIONAL,
//   authorityCertIssuer       [1] GeneralNames OPTIONAL,
//   authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }
Status CertificateParser::ParseAuthorityKeyId(ByteView v) {
  const Error bad("x509: malformed authority key identifier extension");
  auto seq = der::ParseOne(v, der::kSequence);
  if (!seq.ok()) return bad;
  der::Reader r(seq->contents);
  auto keyId = r.ReadOptional(der::ContextPrimitive(0));
  if (!keyId.ok()) return bad;
  if (*keyId) c_.aki_ = **keyId;
  auto issuer = r.ReadOptional(der::ContextConstructed(1));
  if (!issuer.ok()) return bad;
  auto serial = r.ReadOptional(der::ContextPrimitive(2));
  if (!serial.ok() || !r.ExpectEnd().ok()) return bad;
  return Ok();
}

// ---- Public functions ------------------------------------------------------

SignatureAlgorithm SignatureAlgorithmFromIdentifier(ByteView contents) {
  der::Reader r(contents);
  auto oid = r.ReadOid();
  if (!oid.ok()) return SignatureAlgorithm::kUnknown;
  std::optional<der::Element> params;
  if (!r.AtEnd()) {
    auto p = r.ReadAny();
    if (!p.ok()) return SignatureAlgorithm::kUnknown;
    params = *p;
  }
  if (!r.ExpectEnd().ok()) return SignatureAlgorithm::kUnknown;

  // Algorithms named by their identifier alone. RFC 8017 A.2.4 asks for NULL
  // parameters with the RSA ones and RFC 5758 section 3.2 and RFC 9881 for
  // none with the others, but whatever stands there takes no part in the
  // verification, which the signature over the to-be-signed part (holding
  // the same identifier) protects anyway; so any parameters are accepted.
  for (const SignatureAlgorithmRow& a : kSignatureAlgorithms)
    if ((!a.oid.empty() && Equal(*oid, a.oid)) || (!a.otherOid.empty() && Equal(*oid, a.otherOid)))
      return a.alg;
  // RFC 8410 section 3: the parameters of id-Ed25519 MUST be absent.
  if (Equal(*oid, oids::kEd25519))
    return params ? SignatureAlgorithm::kUnknown : SignatureAlgorithm::kEd25519;
  if (Equal(*oid, oids::kRsassaPss))
    return params ? ReadPssParams(*params) : SignatureAlgorithm::kUnknown;
  return SignatureAlgorithm::kUnknown;  // MD2 and everything else
}

std::string SignatureAlgorithmName(SignatureAlgorithm alg) {
  const std::string_view name = SignatureAlgorithmInfo(alg).name;
  if (!name.empty()) return std::string(name);
  return std::to_string(static_cast<int>(alg));
}

Result<CertPtr> ParseCertificate(ByteView der) {
  return CertificateParser::Run(der);
}

Result<std::vector<CertPtr>> ParseCertificates(ByteView der) {
  std::vector<CertPtr> out;
  der::Reader r(der);
  if (r.AtEnd()) return Malformed();
  while (!r.AtEnd()) {
    auto e = r.ReadElement(der::kSequence);
    if (!e.ok()) return Malformed();
    OLV_ASSIGN_OR_RETURN(CertPtr cert, ParseCertificate(e->full));
    out.push_back(std::move(cert));
  }
  return out;
}

}  // namespace olvanta::certs
