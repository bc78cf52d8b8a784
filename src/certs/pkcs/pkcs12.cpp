#include "certs/pkcs/pkcs12.h"

#include <string>

#include "certs/der/der.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs7.h"

namespace olvanta::certs {

const ErrorKind ErrDecryptionPasswordIncorrect{"ErrDecryptionPasswordIncorrect"};

namespace {

// Bag types (RFC 7292 section 4.2), the certificate type of a CertBag
// (section 4.2.3) and the attribute that marks a trusted certificate in the
// trust stores that Java writes.
const der::Oid kOidKeyBag("1.2.840.113549.1.12.10.1.1");
const der::Oid kOidShroudedKeyBag("1.2.840.113549.1.12.10.1.2");
const der::Oid kOidCertBag("1.2.840.113549.1.12.10.1.3");
const der::Oid kOidX509Certificate("1.2.840.113549.1.9.22.1");
const der::Oid kOidTrustedKeyUsage("2.16.840.1.113894.746875.1.1");

Error Pkcs12Error(std::string message) {
  return Error("pkcs12: " + std::move(message));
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
};

bool HasAttribute(const SafeBag& bag, const der::Oid& oid) {
  for (ByteView a : bag.attributes)
    if (oid == a) return true;
  return false;
}

// The bags of all authenticated-safe items, and the buffers they point into.
struct Contents {
  Pkcs12Password password;
  std::vector<SecretBytes> plaintexts;  // decrypted SafeContents
  std::vector<SafeBag> bags;
};

// SafeContents ::= SEQUENCE OF SafeBag
Status ReadSafeContents(ByteView data, std::vector<SafeBag>& bags) {
  der::Reader top(data);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  while (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(der::Reader bagSeq, seq.ReadNested(der::kSequence));
    SafeBag bag;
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
Result<SecretBytes> DecryptEncryptedData(ByteView encoding, const Pkcs12Password& password) {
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
  return PbeDecrypt(alg, password, encrypted.value_or(ByteView()));
}

// The steps that both decodings share: the password, the PFX, the MAC and
// the bags of every authenticated-safe item. `minItems`..`maxItems` bound the
// number of items.
//
// PFX ::= SEQUENCE {
//   version INTEGER {v3(3)}(v3,...),
//   authSafe ContentInfo,
//   macData MacData OPTIONAL }
Result<Contents> DecodeContents(ByteView pfx, std::string_view passwordText, int minItems,
                                int maxItems) {
  Contents out;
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
  if (!structure.ok()) return structure.error().Wrap("pkcs12: error reading P12 data: ");
  if (!top.AtEnd()) return Pkcs12Error("trailing data found");
  if (version != 3)
    return Pkcs12Error("PFX version " + std::to_string(version) + " is not supported");
  if (!(kOidPkcs7Data == authSafeInfo.contentType))
    return Pkcs12Error("only password-protected PFX files are supported");
  if (!authSafeInfo.content) return Pkcs12Error("error reading P12 data: missing content");
  auto octets = der::ParseOne(authSafeInfo.content->contents, der::kOctetString);
  if (!octets.ok()) return octets.error().Wrap("pkcs12: error reading P12 data: ");
  const ByteView authSafe = octets->contents;

  // Integrity (RFC 7292 section 4, RFC 9579).
  if (mac) {
    OLV_ASSIGN_OR_RETURN(bool match, VerifyPkcs12Mac(*mac, out.password.bmp.view(),
                                                     out.password.utf8.view(), authSafe));
    if (!match && passwordText.empty()) {
      OLV_ASSIGN_OR_RETURN(match, VerifyPkcs12Mac(*mac, ByteView(), ByteView(), authSafe));
      if (match) out.password.bmp = SecretBytes();
    }
    if (!match)
      return Error("pkcs12: decryption password incorrect", &ErrDecryptionPasswordIncorrect);
  } else if (!passwordText.empty()) {
    return Pkcs12Error("no MAC in data");
  }

  // AuthenticatedSafe ::= SEQUENCE OF ContentInfo
  std::vector<contentInfo> items;
  {
    der::Reader r(authSafe);
    OLV_ASSIGN_OR_RETURN(der::Reader seq, r.ReadNested(der::kSequence));
    OLV_RETURN_IF_ERROR(r.ExpectEnd());
    while (!seq.AtEnd()) {
      OLV_ASSIGN_OR_RETURN(contentInfo ci, ReadContentInfo(seq));
      items.push_back(ci);
    }
  }
  const int count = static_cast<int>(items.size());
  if (count < minItems || count > maxItems) {
    if (minItems == maxItems)
      return Pkcs12Error("expected exactly " + std::to_string(minItems) +
                         " items in the authenticated safe, but this file has " +
                         std::to_string(count));
    return Pkcs12Error(
        "expected between " + std::to_string(minItems) + " and " + std::to_string(maxItems) +
        " items in the authenticated safe, but this file has " + std::to_string(count));
  }

  for (const contentInfo& ci : items) {
    ByteView inner = ci.content ? ci.content->contents : ByteView();
    if (kOidPkcs7Data == ci.contentType) {
      OLV_ASSIGN_OR_RETURN(der::Element data, der::ParseOne(inner, der::kOctetString));
      OLV_RETURN_IF_ERROR(ReadSafeContents(data.contents, out.bags));
    } else if (kOidPkcs7EncryptedData == ci.contentType) {
      OLV_ASSIGN_OR_RETURN(SecretBytes plain, DecryptEncryptedData(inner, out.password));
      out.plaintexts.push_back(std::move(plain));
      OLV_RETURN_IF_ERROR(ReadSafeContents(out.plaintexts.back().view(), out.bags));
    } else {
      return Pkcs12Error(
          "only data and encryptedData content types are supported in authenticated safe");
    }
  }
  return out;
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
  if (!(kOidX509Certificate == certId))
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
Result<KeyPtr> DecodeShroudedKeyBag(ByteView value, const Pkcs12Password& password) {
  der::Reader top(value);
  OLV_ASSIGN_OR_RETURN(der::Reader seq, top.ReadNested(der::kSequence));
  OLV_RETURN_IF_ERROR(top.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier alg, ReadAlgorithmIdentifier(seq));
  OLV_ASSIGN_OR_RETURN(ByteView encrypted, seq.ReadOctetString());
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(SecretBytes plain, PbeDecrypt(alg, password, encrypted));
  return ParsePkcs8PrivateKey(plain.view());
}

}  // namespace

Result<Pkcs12Chain> DecodePkcs12Chain(ByteView pfx, std::string_view password) {
  OLV_ASSIGN_OR_RETURN(Contents contents, DecodeContents(pfx, password, 1, 2));
  Pkcs12Chain out;
  for (const SafeBag& bag : contents.bags) {
    if (kOidCertBag == bag.id) {
      OLV_ASSIGN_OR_RETURN(CertPtr cert, DecodeCertBag(bag.value));
      if (out.certificate == nullptr) {
        out.certificate = std::move(cert);
      } else {
        out.caCertificates.push_back(std::move(cert));
      }
    } else if (kOidKeyBag == bag.id || kOidShroudedKeyBag == bag.id) {
      if (out.key != nullptr) return Pkcs12Error("expected exactly one key bag");
      if (kOidKeyBag == bag.id) {
        OLV_ASSIGN_OR_RETURN(out.key, ParsePkcs8PrivateKey(bag.value));
      } else {
        OLV_ASSIGN_OR_RETURN(out.key, DecodeShroudedKeyBag(bag.value, contents.password));
      }
    }
  }
  if (out.certificate == nullptr) return Pkcs12Error("certificate missing");
  if (out.key == nullptr) return Pkcs12Error("private key missing");
  return out;
}

Result<std::vector<CertPtr>> DecodePkcs12TrustStore(ByteView pfx, std::string_view password) {
  OLV_ASSIGN_OR_RETURN(Contents contents, DecodeContents(pfx, password, 1, 1));
  std::vector<CertPtr> certs;
  for (const SafeBag& bag : contents.bags) {
    if (!(kOidCertBag == bag.id)) return Pkcs12Error("expected only certificate bags");
    if (!HasAttribute(bag, kOidTrustedKeyUsage))
      return Pkcs12Error("trust store contains a certificate that is not marked as trusted");
    OLV_ASSIGN_OR_RETURN(CertPtr cert, DecodeCertBag(bag.value));
    certs.push_back(std::move(cert));
  }
  return certs;
}

}  // namespace olvanta::certs
