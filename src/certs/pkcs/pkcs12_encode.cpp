#include "certs/pkcs/pkcs12_encode.h"

#include <optional>

#include "certs/crypto/digest.h"
#include "certs/crypto/random.h"
#include "certs/der/der.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs7.h"

namespace olvanta::certs {
namespace {

// RFC 7292 section 4.2 bag types, the CertBag type of section 4.2.3 and the
// PKCS#9 local key identifier (RFC 2985 section 5.5.2).
const der::Oid kOidShroudedKeyBag("1.2.840.113549.1.12.10.1.2");
const der::Oid kOidCertBag("1.2.840.113549.1.12.10.1.3");
const der::Oid kOidX509Certificate("1.2.840.113549.1.9.22.1");
const der::Oid kOidLocalKeyId("1.2.840.113549.1.9.21");

// Fresh PBES2 settings: HMAC-SHA-256, AES-256-CBC, kPfxIterations and a new
// salt and IV.
Result<Pbes2Params> freshPbes2() {
  Pbes2Params p;
  p.prf = crypto::Hash::kSha256;
  p.cipher = crypto::Cipher::kAes256Cbc;
  p.iterations = kPfxIterations;
  OLV_ASSIGN_OR_RETURN(p.salt, crypto::RandomBytes(kPfxSaltBytes));
  OLV_ASSIGN_OR_RETURN(p.iv, crypto::RandomBytes(crypto::CipherBlockSize(p.cipher)));
  return p;
}

// SafeBag ::= SEQUENCE {
//   bagId BAG-TYPE.&id, bagValue [0] EXPLICIT BAG-TYPE.&Type,
//   bagAttributes SET OF PKCS12Attribute OPTIONAL }
// `attributes` is the complete SET (written even when empty).
Bytes safeBag(const der::Oid& bagId, ByteView value, ByteView attributes) {
  return der::Sequence({der::ObjectIdentifier(bagId), der::Explicit(0, value), attributes});
}

// SET { PKCS12Attribute { localKeyId, SET { OCTET STRING id } } }
Bytes localKeyIdAttributes(ByteView id) {
  Bytes values = der::Set({der::OctetString(id)});
  return der::Set({der::Sequence({der::ObjectIdentifier(kOidLocalKeyId), values})});
}

// CertBag ::= SEQUENCE { certId x509Certificate,
//                        certValue [0] EXPLICIT OCTET STRING (the DER) }
Bytes certBag(const Certificate& cert, ByteView attributes) {
  Bytes value = der::Sequence(
      {der::ObjectIdentifier(kOidX509Certificate), der::Explicit(0, der::OctetString(cert.Der()))});
  return safeBag(kOidCertBag, value, attributes);
}

// ContentInfo encryptedData { EncryptedData ::= SEQUENCE { version 0,
//   EncryptedContentInfo ::= SEQUENCE { contentType data,
//     contentEncryptionAlgorithm, encryptedContent [0] IMPLICIT OCTET STRING } } }
// (RFC 2315 sections 10.1 and 13).
Bytes encryptedDataContentInfo(const Pbes2Params& params, ByteView ciphertext) {
  Bytes eci =
      der::Sequence({der::ObjectIdentifier(kOidPkcs7Data), EncodePbes2AlgorithmIdentifier(params),
                     der::Tlv(der::ContextPrimitive(0), ciphertext)});
  Bytes encryptedData = der::Sequence({der::Integer(0), eci});
  return EncodeContentInfo(kOidPkcs7EncryptedData, ByteView(encryptedData));
}

}  // namespace

Result<Bytes> EncodePkcs12(const PrivateKey& key, const Certificate& certificate,
                           const std::vector<CertPtr>& caCertificates, std::string_view password) {
  // The BMPString for the MAC, the UTF-8 bytes for PBKDF2 (RFC 7292
  // appendix B.1; RFC 8018 section 6.2).
  OLV_ASSIGN_OR_RETURN(Pkcs12Password pw, EncodePkcs12Password(password));

  OLV_ASSIGN_OR_RETURN(Pbes2Params certParams, freshPbes2());
  OLV_ASSIGN_OR_RETURN(Pbes2Params keyParams, freshPbes2());
  OLV_ASSIGN_OR_RETURN(Bytes macSalt, crypto::RandomBytes(kPfxSaltBytes));

  const auto keyId = crypto::Sha1(certificate.Der());
  const Bytes withKeyId = localKeyIdAttributes(keyId);
  const Bytes noAttributes = der::Set({});

  // The certificate safe: the selected certificate, then the others.
  std::vector<Bytes> certBags;
  certBags.push_back(certBag(certificate, withKeyId));
  for (const CertPtr& c : caCertificates)
    certBags.push_back(certBag(*c, noAttributes));
  const Bytes certSafe = der::Sequence(certBags);
  OLV_ASSIGN_OR_RETURN(Bytes certCipher, Pbes2Encrypt(certParams, pw.utf8.view(), certSafe));

  // The key safe: one shrouded key bag,
  // EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm, encryptedData }.
  OLV_ASSIGN_OR_RETURN(SecretBytes pkcs8, EncodePkcs8PrivateKey(key));
  OLV_ASSIGN_OR_RETURN(Bytes keyCipher, Pbes2Encrypt(keyParams, pw.utf8.view(), pkcs8.view()));
  const Bytes shrouded =
      der::Sequence({EncodePbes2AlgorithmIdentifier(keyParams), der::OctetString(keyCipher)});
  const Bytes keySafe = der::Sequence({safeBag(kOidShroudedKeyBag, shrouded, withKeyId)});

  // AuthenticatedSafe ::= SEQUENCE OF ContentInfo, certificates first.
  const Bytes authSafe = der::Sequence({
      encryptedDataContentInfo(certParams, certCipher),
      EncodeContentInfo(kOidPkcs7Data, ByteView(der::OctetString(keySafe))),
  });

  // MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER }
  OLV_ASSIGN_OR_RETURN(Bytes mac, Pkcs12Hmac(crypto::Hash::kSha256, pw.bmp.view(), macSalt,
                                             kPfxMacIterations, authSafe));
  const Bytes macData = der::Sequence({
      der::Sequence({der::Sequence({der::ObjectIdentifier(kOidSha256)}), der::OctetString(mac)}),
      der::OctetString(macSalt),
      der::Integer(static_cast<int64_t>(kPfxMacIterations)),
  });

  // PFX ::= SEQUENCE { version INTEGER {v3(3)}, authSafe ContentInfo, macData }
  return der::Sequence({
      der::Integer(3),
      EncodeContentInfo(kOidPkcs7Data, ByteView(der::OctetString(authSafe))),
      macData,
  });
}

}  // namespace olvanta::certs
