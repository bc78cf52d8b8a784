#include "certs/pkcs/pkcs12_encode.h"

#include <optional>

#include "certs/crypto/digest.h"
#include "certs/crypto/random.h"
#include "certs/der/der.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs7.h"

namespace olvanta::certs {
namespace {

Bytes ObjectIdentifier(ByteView contents) {
  return der::Tlv(der::kOid, contents);
}

// How the two encryptions and the MAC are made.
enum class Style {
  kModern,  // PBES2 AES-256-CBC with PBKDF2-HMAC-SHA-256; HMAC-SHA-256 MAC
  kCompat,  // pbeWithSHAAnd3-KeyTripleDES-CBC; HMAC-SHA-1 MAC
};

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

// One encryption in `style` with fresh parameters: the AlgorithmIdentifier
// and the ciphertext.
struct Encrypted {
  Bytes algorithm;
  Bytes ciphertext;
};

Result<Encrypted> encrypt(Style style, const Pkcs12Password& pw, ByteView plaintext) {
  Encrypted out;
  if (style == Style::kModern) {
    OLV_ASSIGN_OR_RETURN(Pbes2Params params, freshPbes2());
    OLV_ASSIGN_OR_RETURN(out.ciphertext, Pbes2Encrypt(params, pw.utf8.view(), plaintext));
    out.algorithm = EncodePbes2AlgorithmIdentifier(params);
    return out;
  }
  OLV_ASSIGN_OR_RETURN(Bytes salt, crypto::RandomBytes(kPfxSaltBytes));
  OLV_ASSIGN_OR_RETURN(out.ciphertext,
                       Pkcs12Pbe3DesEncrypt(pw.bmp.view(), salt, kPfxIterations, plaintext));
  out.algorithm = EncodePkcs12Pbe3DesAlgorithmIdentifier(salt, kPfxIterations);
  return out;
}

// SafeBag ::= SEQUENCE {
//   bagId BAG-TYPE.&id, bagValue [0] EXPLICIT BAG-TYPE.&Type,
//   bagAttributes SET OF PKCS12Attribute OPTIONAL }
// `attributes` is the complete SET (written even when empty).
Bytes safeBag(ByteView bagId, ByteView value, ByteView attributes) {
  return der::Sequence({ObjectIdentifier(bagId), der::Explicit(0, value), attributes});
}

// SET { PKCS12Attribute { localKeyId, SET { OCTET STRING id } } }
Bytes localKeyIdAttributes(ByteView id) {
  Bytes values = der::Set({der::OctetString(id)});
  return der::Set({der::Sequence({ObjectIdentifier(oids::kLocalKeyId), values})});
}

// CertBag ::= SEQUENCE { certId x509Certificate,
//                        certValue [0] EXPLICIT OCTET STRING (the DER) }
Bytes certBag(const Certificate& cert, ByteView attributes) {
  Bytes value = der::Sequence({ObjectIdentifier(oids::kX509CertificateBag),
                               der::Explicit(0, der::OctetString(cert.Der()))});
  return safeBag(oids::kCertBag, value, attributes);
}

// ContentInfo encryptedData { EncryptedData ::= SEQUENCE { version 0,
//   EncryptedContentInfo ::= SEQUENCE { contentType data,
//     contentEncryptionAlgorithm, encryptedContent [0] IMPLICIT OCTET STRING } } }
// (RFC 2315 sections 10.1 and 13).
Bytes encryptedDataContentInfo(const Encrypted& e) {
  Bytes eci = der::Sequence({ObjectIdentifier(oids::kPkcs7Data), e.algorithm,
                             der::Tlv(der::ContextPrimitive(0), e.ciphertext)});
  Bytes encryptedData = der::Sequence({der::Integer(0), eci});
  return EncodeContentInfo(oids::kPkcs7EncryptedData, ByteView(encryptedData));
}

Result<Bytes> encodePfx(Style style, const PrivateKey& key, const Certificate& certificate,
                        const std::vector<CertPtr>& caCertificates, std::string_view password) {
  // The BMPString for the MAC and the appendix C schemes, the UTF-8 bytes
  // for PBKDF2 (RFC 7292 appendix B.1; RFC 8018 section 6.2).
  OLV_ASSIGN_OR_RETURN(Pkcs12Password pw, EncodePkcs12Password(password));

  // The MAC salt first: a generator that fails does so before the key is
  // encoded.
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
  OLV_ASSIGN_OR_RETURN(Encrypted certs, encrypt(style, pw, certSafe));

  // The key safe: one shrouded key bag,
  // EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm, encryptedData }.
  OLV_ASSIGN_OR_RETURN(SecretBytes pkcs8, EncodePkcs8PrivateKey(key));
  OLV_ASSIGN_OR_RETURN(Encrypted shroudedKey, encrypt(style, pw, pkcs8.view()));
  const Bytes shrouded =
      der::Sequence({shroudedKey.algorithm, der::OctetString(shroudedKey.ciphertext)});
  const Bytes keySafe = der::Sequence({safeBag(oids::kShroudedKeyBag, shrouded, withKeyId)});

  // AuthenticatedSafe ::= SEQUENCE OF ContentInfo, certificates first.
  const Bytes authSafe = der::Sequence({
      encryptedDataContentInfo(certs),
      EncodeContentInfo(oids::kPkcs7Data, ByteView(der::OctetString(keySafe))),
  });

  // MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER }
  // The SHA-1 DigestInfo carries NULL parameters, as the older readers
  // expect; the SHA-256 one has none.
  const bool compat = style == Style::kCompat;
  const crypto::Hash macHash = compat ? crypto::Hash::kSha1 : crypto::Hash::kSha256;
  OLV_ASSIGN_OR_RETURN(Bytes mac,
                       Pkcs12Hmac(macHash, pw.bmp.view(), macSalt, kPfxMacIterations, authSafe));
  const Bytes digestAlgorithm = compat ? der::Sequence({ObjectIdentifier(oids::kSha1), der::Null()})
                                       : der::Sequence({ObjectIdentifier(oids::kSha256)});
  const Bytes macData = der::Sequence({
      der::Sequence({digestAlgorithm, der::OctetString(mac)}),
      der::OctetString(macSalt),
      der::Integer(static_cast<int64_t>(kPfxMacIterations)),
  });

  // PFX ::= SEQUENCE { version INTEGER {v3(3)}, authSafe ContentInfo, macData }
  return der::Sequence({
      der::Integer(3),
      EncodeContentInfo(oids::kPkcs7Data, ByteView(der::OctetString(authSafe))),
      macData,
  });
}

}  // namespace

Result<Bytes> EncodePkcs12(const PrivateKey& key, const Certificate& certificate,
                           const std::vector<CertPtr>& caCertificates, std::string_view password) {
  return encodePfx(Style::kModern, key, certificate, caCertificates, password);
}

Result<Bytes> EncodePkcs12Compat(const PrivateKey& key, const Certificate& certificate,
                                 const std::vector<CertPtr>& caCertificates,
                                 std::string_view password) {
  return encodePfx(Style::kCompat, key, certificate, caCertificates, password);
}

}  // namespace olvanta::certs
