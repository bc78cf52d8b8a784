#include "certs/pkcs/pkcs12.h"

#include <string>

#include "certs/der/der.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs7.h"

namespace olvanta::certs {

const ErrorKind ErrDecryptionPasswordIncorrect{"ErrDecryptionPasswordIncorrect"};

namespace {

bool Is(ByteView oid, ByteView known) {
  return Equal(oid, known);
}

// SafeBag ::= SEQUENCE {
//   bagId BAG-TYPE.&id ({PKCS12BagSet}),
//   bagValue [0] EXPLICIT BAG-TYPE.&Type({PKCS12BagSet}{@bagId}),
//   bagAttributes SET OF PKCS12Attribute OPTIONAL }
// PKCS12Attribute ::= SEQUENCE { attrId OBJECT IDENTIFIER, attrValues SET }
struct SafeBag {
  ByteView id;                       // OID contents
  ByteView value;                    // the complete encoding of the bag value
  std::vector<ByteView> attributes;  // attribute OIDs, in order
  std::size_t item = 0;              // the authenticated-safe item that holds it
};

bool HasAttribute(const SafeBag& bag, ByteView oid) {
  for (ByteView a : bag.attributes)
    if (Is(a, oid)) return true;
  return false;
}

// SafeContents ::= SEQUENCE OF SafeBag
Status ReadSafeContents(ByteView data, std::size_t item, std::vector<SafeBag>& bags) {
  der::Reader top(data);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  while (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(der::Reader bagSeq, seq.ReadNested(der::kSequence));
    SafeBag bag;
    bag.item = item;
    OLV_ASSIGN_OR_RETURN(bag.id, bagSeq.ReadOid());
    OLV_ASSIGN_OR_RETURN(der::Reader wrapper, bagSeq.ReadNested(der::ContextConstructed(0)));
    OLV_ASSIGN_OR_RETURN(der::Element value, wrapper.ReadAny());
    OLV_RETURN_IF_ERROR(wrapper.ExpectEnd());
    bag.value = value.full;
    if (!bagSeq.AtEnd()) {
      OLV_ASSIGN_OR_RETURN(der::Reader attrs, bagSeq.ReadNested(der::kSet));
      while (!attrs.AtEnd()) {
        OLV_ASSIGN_OR_RETURN(der::Reader attr, attrs.ReadNested(der::kSequence));
        OLV_ASSIGN_OR_RETURN(ByteView attrId, attr.ReadOid());
        OLV_ASSIGN_OR_RETURN(ByteView values, attr.Read(der::kSet));
        (void)values;
        OLV_RETURN_IF_ERROR(attr.ExpectEnd());
        bag.attributes.push_back(attrId);
      }
    }
    OLV_RETURN_IF_ERROR(bagSeq.ExpectEnd());
    bags.push_back(bag);
  }
  return Ok();
}

// EncryptedData ::= SEQUENCE {
//   version Version,
//   encryptedContentInfo EncryptedContentInfo }
// EncryptedContentInfo ::= SEQUENCE {
//   contentType ContentType,
//   contentEncryptionAlgorithm ContentEncryptionAlgorithmIdentifier,
//   encryptedContent [0] IMPLICIT EncryptedContent OPTIONAL }
Result<SecretBytes> DecryptEncryptedData(ByteView encoding, const Pkcs12Password& password,
                                         DerivationBudget& budget, PbeScheme& scheme) {
  der::Reader top(encoding);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(int64_t version, seq.ReadInt64());
  OLV_ASSIGN_OR_RETURN(der::Reader eci, seq.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(ByteView contentType, eci.ReadOid());
  (void)contentType;
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier alg, ReadAlgorithmIdentifier(eci));
  OLV_ASSIGN_OR_RETURN(std::optional<ByteView> encrypted,
                       eci.ReadOptional(der::ContextPrimitive(0)));
  OLV_RETURN_IF_ERROR(eci.ExpectEnd());
  if (version != 0) return Pkcs12Error("only version 0 of EncryptedData is supported");
  return PbeDecrypt(alg, password, encrypted.value_or(ByteView()), budget, &scheme);
}

// A PFX read once: the password in both forms, the derivation work left,
// the MAC's scheme, the authenticated-safe items with the scheme of each,
// and the bags of every item with the buffers they point into.
struct Decoded {
  Pkcs12Password password;
  DerivationBudget budget;
  MacScheme mac;
  std::vector<contentInfo> items;
  std::vector<PbeScheme> itemSchemes;   // per item; kNone for data
  std::vector<SecretBytes> plaintexts;  // decrypted SafeContents
  std::vector<SafeBag> bags;
};

// The steps that both readings share, up to the list of items: the
// password, the PFX, the MAC and the AuthenticatedSafe. Views point into
// `pfx`.
//
// PFX ::= SEQUENCE {
//   version INTEGER {v3(3)}(v3,...),
//   authSafe ContentInfo,
//   macData MacData OPTIONAL }
Status DecodeEnvelope(ByteView pfx, std::string_view passwordText, Decoded& out) {
  OLV_ASSIGN_OR_RETURN(out.password, EncodePkcs12Password(passwordText));

  // The PFX envelope; every structure error here is a reading error.
  der::Reader top(pfx);
  int64_t version = 0;
  contentInfo authSafeInfo;
  std::optional<MacData> mac;
  Status structure = [&]() -> Status {
    OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
    OLV_ASSIGN_OR_RETURN(version, seq.ReadInt64());
    OLV_ASSIGN_OR_RETURN(authSafeInfo, ReadContentInfo(seq));
    if (!seq.AtEnd()) {
      OLV_ASSIGN_OR_RETURN(MacData m, ReadMacData(seq));
      mac = m;
    }
    return seq.ExpectEnd();
  }();
  if (!structure.ok()) return Pkcs12Error(structure.error(), "error reading P12 data: ");
  if (!top.AtEnd()) return Pkcs12Error("trailing data found");
  if (version != 3)
    return Pkcs12Error("PFX version " + std::to_string(version) + " is not supported");
  if (!Is(authSafeInfo.contentType, oids::kPkcs7Data))
    return Pkcs12Error("only password-protected PFX files are supported");
  if (!authSafeInfo.content) return Pkcs12Error("error reading P12 data: missing content");
  auto octets = der::ParseOne(authSafeInfo.content->contents, der::kOctetString);
  if (!octets.ok()) return Pkcs12Error(octets.error(), "error reading P12 data: ");
  const ByteView authSafe = octets->contents;

  // Integrity (RFC 7292 section 4, RFC 9579).
  if (mac) {
    OLV_ASSIGN_OR_RETURN(bool match,
                         VerifyPkcs12Mac(*mac, out.password.bmp.view(), out.password.utf8.view(),
                                         authSafe, out.budget, &out.mac));
    // The empty password once more as a zero-length BMPString. PBMAC1 keys
    // with the UTF-8 form, which is empty both times, so the same check is
    // not run again.
    if (!match && passwordText.empty() && out.mac.kind == MacScheme::Kind::kHmac) {
      OLV_ASSIGN_OR_RETURN(match,
                           VerifyPkcs12Mac(*mac, ByteView(), ByteView(), authSafe, out.budget));
      if (match) out.password.bmp = SecretBytes();
    }
    if (!match)
      return Error("pkcs12: decryption password incorrect", &ErrDecryptionPasswordIncorrect);
  } else if (!passwordText.empty()) {
    return Pkcs12Error("no MAC in data");
  }

  // AuthenticatedSafe ::= SEQUENCE OF ContentInfo
  der::Reader r(authSafe);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, r.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(r.ExpectEnd());
  while (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(contentInfo ci, ReadContentInfo(seq));
    out.items.push_back(ci);
  }
  return Ok();
}

// The bags of every item, decrypting the encryptedData items, in order.
Status ReadItems(Decoded& d) {
  for (std::size_t i = 0; i < d.items.size(); ++i) {
    const contentInfo& ci = d.items[i];
    ByteView inner = ci.content ? ci.content->contents : ByteView();
    PbeScheme scheme;
    if (Is(ci.contentType, oids::kPkcs7Data)) {
      OLV_ASSIGN_OR_RETURN(der::Element data, der::ParseOne(inner, der::kOctetString));
      d.itemSchemes.push_back(scheme);
      OLV_RETURN_IF_ERROR(ReadSafeContents(data.contents, i, d.bags));
    } else if (Is(ci.contentType, oids::kPkcs7EncryptedData)) {
      OLV_ASSIGN_OR_RETURN(SecretBytes plain,
                           DecryptEncryptedData(inner, d.password, d.budget, scheme));
      d.itemSchemes.push_back(scheme);
      d.plaintexts.push_back(std::move(plain));
      OLV_RETURN_IF_ERROR(ReadSafeContents(d.plaintexts.back().view(), i, d.bags));
    } else {
      return Pkcs12Error(
          "only data and encryptedData content types are supported in authenticated safe");
    }
  }
  return Ok();
}

// CertBag ::= SEQUENCE {
//   certId BAG-TYPE.&id ({CertTypes}),
//   certValue [0] EXPLICIT BAG-TYPE.&Type ({CertTypes}{@certId}) }
// x509Certificate: an OCTET STRING holding the DER certificate.
Result<CertPtr> DecodeCertBag(ByteView value) {
  der::Reader top(value);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(ByteView certId, seq.ReadOid());
  OLV_ASSIGN_OR_RETURN(der::Reader wrapper, seq.ReadNested(der::ContextConstructed(0)));
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  if (!Is(certId, oids::kX509CertificateBag))
    return Pkcs12Error("only X509 certificates are supported in cert bags");
  OLV_ASSIGN_OR_RETURN(ByteView der, wrapper.ReadOctetString());
  OLV_RETURN_IF_ERROR(wrapper.ExpectEnd());
  if (der.empty()) return Pkcs12Error("expected exactly one certificate in the certBag");
  OLV_ASSIGN_OR_RETURN(std::vector<CertPtr> certs, ParseCertificates(der));
  if (certs.size() != 1) return Pkcs12Error("expected exactly one certificate in the certBag");
  return certs.front();
}

// EncryptedPrivateKeyInfo ::= SEQUENCE {
//   encryptionAlgorithm AlgorithmIdentifier,
//   encryptedData OCTET STRING }
Result<KeyPtr> DecodeShroudedKeyBag(ByteView value, Decoded& d, PbeScheme& scheme) {
  der::Reader top(value);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier alg, ReadAlgorithmIdentifier(seq));
  OLV_ASSIGN_OR_RETURN(ByteView encrypted, seq.ReadOctetString());
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(SecretBytes plain,
                       PbeDecrypt(alg, d.password, encrypted, d.budget, &scheme));
  return ParsePkcs8PrivateKey(plain.view());
}

// Chain reading of the bags; `keySchemes` receives the scheme of each key
// bag read.
Result<Pkcs12Chain> ReadChain(Decoded& d, std::vector<PbeScheme>& keySchemes) {
  Pkcs12Chain out;
  for (const SafeBag& bag : d.bags) {
    if (Is(bag.id, oids::kCertBag)) {
      OLV_ASSIGN_OR_RETURN(CertPtr cert, DecodeCertBag(bag.value));
      if (out.certificate == nullptr) {
        out.certificate = std::move(cert);
      } else {
        out.caCertificates.push_back(std::move(cert));
      }
    } else if (Is(bag.id, oids::kKeyBag) || Is(bag.id, oids::kShroudedKeyBag)) {
      if (out.key != nullptr) return Pkcs12Error("expected exactly one key bag");
      PbeScheme scheme;
      if (Is(bag.id, oids::kKeyBag)) {
        OLV_ASSIGN_OR_RETURN(out.key, ParsePkcs8PrivateKey(bag.value));
      } else {
        OLV_ASSIGN_OR_RETURN(out.key, DecodeShroudedKeyBag(bag.value, d, scheme));
      }
      keySchemes.push_back(scheme);
    }
  }
  if (out.certificate == nullptr) return Pkcs12Error("certificate missing");
  if (out.key == nullptr) return Pkcs12Error("private key missing");
  return out;
}

// Trust-store reading of the bags.
Result<std::vector<CertPtr>> ReadTrustStore(const Decoded& d) {
  std::vector<CertPtr> certs;
  for (const SafeBag& bag : d.bags) {
    if (!Is(bag.id, oids::kCertBag)) return Pkcs12Error("expected only certificate bags");
    if (!HasAttribute(bag, oids::kTrustedKeyUsage))
      return Pkcs12Error("trust store contains a certificate that is not marked as trusted");
    OLV_ASSIGN_OR_RETURN(CertPtr cert, DecodeCertBag(bag.value));
    certs.push_back(std::move(cert));
  }
  return certs;
}

// The scheme of the item that holds the first certificate bag (kNone when
// there is none).
PbeScheme CertificateScheme(const Decoded& d) {
  for (const SafeBag& bag : d.bags)
    if (Is(bag.id, oids::kCertBag)) return d.itemSchemes[bag.item];
  return PbeScheme{};
}

Error ItemCountError(std::size_t count, int minItems, int maxItems) {
  if (minItems == maxItems)
    return Pkcs12Error("expected exactly " + std::to_string(minItems) +
                       " items in the authenticated safe, but this file has " +
                       std::to_string(count));
  return Pkcs12Error(
      "expected between " + std::to_string(minItems) + " and " + std::to_string(maxItems) +
      " items in the authenticated safe, but this file has " + std::to_string(count));
}

}  // namespace

Pkcs12Reading DecodePkcs12(ByteView pfx, std::string_view password) {
  Decoded d;
  Status common = DecodeEnvelope(pfx, password, d);
  if (!common.ok()) return Pkcs12Reading{common.error(), common.error(), {}};

  // The chain reading takes 1 or 2 items, the trust-store reading exactly 1;
  // the items are decrypted only when one of them can use them.
  const std::size_t count = d.items.size();
  const bool chainFits = count >= 1 && count <= 2;
  const bool trustFits = count == 1;
  if (!chainFits)
    return Pkcs12Reading{ItemCountError(count, 1, 2), ItemCountError(count, 1, 1), {}};
  Status items = ReadItems(d);
  if (!items.ok())
    return Pkcs12Reading{
        items.error(), trustFits ? items.error() : ItemCountError(count, 1, 1), {}};

  std::vector<PbeScheme> keySchemes;
  Pkcs12Reading out{
      ReadChain(d, keySchemes),
      trustFits ? ReadTrustStore(d) : Result<std::vector<CertPtr>>(ItemCountError(count, 1, 1)),
      {}};
  out.protection.mac = d.mac;
  if (out.chain.ok()) out.protection.keyBags = std::move(keySchemes);
  out.protection.certificates = CertificateScheme(d);
  return out;
}

Result<Pkcs12Chain> DecodePkcs12Chain(ByteView pfx, std::string_view password) {
  return DecodePkcs12(pfx, password).chain;
}

Result<std::vector<CertPtr>> DecodePkcs12TrustStore(ByteView pfx, std::string_view password) {
  return DecodePkcs12(pfx, password).trustStore;
}

}  // namespace olvanta::certs
