// X.509 certificates (RFC 5280): the parsed form that the rest of the library
// reads. A Certificate owns its complete DER encoding; every view it exposes
// points into that buffer and lives as long as the Certificate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/base/time.h"
#include "certs/keys/keys.h"

namespace olvanta::certs {

// Signature algorithms, numbered as the analysis refers to them.
enum class SignatureAlgorithm : int {
  kUnknown = 0,
  kMd2Rsa = 1,  // never produced: the reader maps MD2 to kUnknown
  kMd5Rsa = 2,
  kSha1Rsa = 3,
  kSha256Rsa = 4,
  kSha384Rsa = 5,
  kSha512Rsa = 6,
  kDsaSha1 = 7,
  kDsaSha256 = 8,
  kEcdsaSha1 = 9,
  kEcdsaSha256 = 10,
  kEcdsaSha384 = 11,
  kEcdsaSha512 = 12,
  kSha256RsaPss = 13,
  kSha384RsaPss = 14,
  kSha512RsaPss = 15,
  kEd25519 = 16,
  kMlDsa44 = 17,
  kMlDsa65 = 18,
  kMlDsa87 = 19,
};

// "MD5-RSA", "SHA1-RSA", "SHA256-RSA", "SHA384-RSA", "SHA512-RSA",
// "SHA256-RSAPSS", "SHA384-RSAPSS", "SHA512-RSAPSS", "DSA-SHA1",
// "DSA-SHA256", "ECDSA-SHA1", "ECDSA-SHA256", "ECDSA-SHA384",
// "ECDSA-SHA512", "Ed25519", "ML-DSA-44", "ML-DSA-65", "ML-DSA-87"; the
// decimal number for the others ("0" for kUnknown, "1" for kMd2Rsa).
std::string SignatureAlgorithmName(SignatureAlgorithm alg);

// Maps the contents of an AlgorithmIdentifier SEQUENCE (algorithm OID and
// optional parameters) to the numbering above: RSA PKCS#1 v1.5, DSA, ECDSA
// and ML-DSA identifiers by their OID, whatever parameters follow it;
// RSASSA-PSS only with SHA-256/384/512, MGF1 over the same hash, a salt as
// long as the hash and trailer 1; Ed25519 only with absent parameters;
// everything else (MD2 included) kUnknown. Never fails.
SignatureAlgorithm SignatureAlgorithmFromIdentifier(ByteView algorithmIdentifierContents);

// One attribute of a distinguished name. Views point into the certificate's
// DER.
struct NameAttribute {
  ByteView type;              // OID contents
  std::uint8_t valueTag = 0;  // ASN.1 tag of the value
  ByteView value;             // value contents
  ByteView valueDer;          // the value's complete TLV
  // The value as UTF-8 for the string types: UTF8String, PrintableString,
  // IA5String, VisibleString, NumericString (ASCII), T61String (read as
  // Latin-1), BMPString (UTF-16BE) and UniversalString (UTF-32BE). nullopt
  // for values of any other type.
  std::optional<std::string> text;
};

// A distinguished name: its exact DER (for byte-wise comparison) and its
// relative distinguished names in encoded order.
struct Name {
  ByteView der;  // the complete Name SEQUENCE
  std::vector<std::vector<NameAttribute>> rdns;
};

struct BasicConstraints {
  bool isCA = false;
  std::optional<int64_t> pathLen;
};

// Extended-key-usage purposes recognised by number, in encoded order: 0 any
// (2.5.29.37.0), 1 serverAuth, 2 clientAuth, 3 codeSigning, 4
// emailProtection, 5 ipsecEndSystem, 6 ipsecTunnel, 7 ipsecUser, 8
// timeStamping, 9 OCSPSigning (1.3.6.1.5.5.7.3.1 to .9), 10 Microsoft server
// gated crypto (1.3.6.1.4.1.311.10.3.3), 11 Netscape server gated crypto
// (2.16.840.1.113730.4.1), 12 Microsoft commercial code signing
// (1.3.6.1.4.1.311.2.1.22), 13 Microsoft kernel code signing
// (1.3.6.1.4.1.311.61.1.1). Other purposes as dotted OIDs, in encoded order.
struct ExtKeyUsage {
  std::vector<int> known;
  std::vector<std::string> unknownOids;  // dotted
};

// One extension as it stands (views into the certificate's DER). Unknown
// extensions, critical or not, are kept here and otherwise ignored.
struct Extension {
  ByteView oid;  // OID contents
  bool critical = false;
  ByteView value;  // contents of the extnValue OCTET STRING
};

// A parsed certificate. Immutable; shared read-only (CertPtr). Every view
// points into the certificate's own copy of its DER and lives as long as the
// Certificate.
class Certificate {
 public:
  // The complete DER, exactly as read.
  ByteView Der() const { return *der_; }
  // SHA-256 of Der(), made once when the certificate is parsed.
  const std::array<std::uint8_t, 32>& Sha256() const { return sha256_; }
  // The complete TBSCertificate element (tag and length included), the
  // bytes the signature covers.
  ByteView TbsDer() const { return tbs_; }
  int Version() const { return version_; }  // 1, 2 or 3
  // Serial INTEGER contents (two's complement, may be zero or negative; at
  // most 64 bytes).
  ByteView Serial() const { return serial_; }
  SignatureAlgorithm SigAlg() const { return sigAlg_; }
  // The complete outer signatureAlgorithm element (equal byte for byte to
  // the one inside the TBSCertificate).
  ByteView SignatureAlgorithmDer() const { return sigAlgDer_; }
  // The signature BIT STRING's bytes after the unused-bits octet.
  ByteView Signature() const { return signature_; }
  const Name& Subject() const { return subject_; }
  const Name& Issuer() const { return issuer_; }
  // Validity (UTCTime or GeneralizedTime), in UTC.
  Instant NotBefore() const { return notBefore_; }
  Instant NotAfter() const { return notAfter_; }
  // The complete SubjectPublicKeyInfo element, and the key read from it.
  ByteView SubjectPublicKeyInfoDer() const { return spki_; }
  const PublicKey& PublicKeyValue() const { return publicKey_; }

  // Basic constraints (2.5.29.19), when present.
  const std::optional<BasicConstraints>& Basic() const { return basic_; }
  // Key-usage bits (2.5.29.15; bit 0 = digitalSignature ... bit 8 =
  // decipherOnly, as value 1 << bit), when present.
  std::optional<std::uint16_t> KeyUsageBits() const { return keyUsage_; }
  // Extended key usage (2.5.29.37), when present.
  const std::optional<ExtKeyUsage>& Eku() const { return eku_; }
  // Subject alternative names (2.5.29.17) of four kinds, each in encoded
  // order, the texts as they stand (IA5String, or UTF-8 as some issuers
  // write it). Other GeneralName kinds are skipped.
  const std::vector<std::string>& DnsNames() const { return dns_; }
  const std::vector<std::string>& EmailAddresses() const { return emails_; }
  const std::vector<std::string>& Uris() const { return uris_; }
  const std::vector<Bytes>& IpAddresses() const { return ips_; }  // 4 or 16 bytes each
  // Subject key identifier (2.5.29.14) and the keyIdentifier of the
  // authority key identifier (2.5.29.35); empty when absent.
  ByteView SubjectKeyId() const { return ski_; }
  ByteView AuthorityKeyId() const { return aki_; }
  // All extensions in encoded order (empty for v1 and v2).
  const std::vector<Extension>& Extensions() const { return extensions_; }

 private:
  friend class CertificateParser;
  Certificate() = default;

  std::shared_ptr<const Bytes> der_;
  std::array<std::uint8_t, 32> sha256_{};
  ByteView tbs_;
  int version_ = 1;
  ByteView serial_;
  SignatureAlgorithm sigAlg_ = SignatureAlgorithm::kUnknown;
  ByteView sigAlgDer_;
  ByteView signature_;
  Name subject_, issuer_;
  Instant notBefore_, notAfter_;
  ByteView spki_;
  PublicKey publicKey_;
  std::optional<BasicConstraints> basic_;
  std::optional<std::uint16_t> keyUsage_;
  std::optional<ExtKeyUsage> eku_;
  std::vector<std::string> dns_, emails_, uris_;
  std::vector<Bytes> ips_;
  ByteView ski_, aki_;
  std::vector<Extension> extensions_;
};

using CertPtr = std::shared_ptr<const Certificate>;

// Parses exactly one DER certificate (RFC 5280 §4.1; nothing may follow it)
// and copies `der` into the certificate's own buffer.
//
// Refused, each with a short lower-case sentence starting "x509: ":
// malformed or non-DER structure, trailing data, a version other than 1 to 3,
// a serial longer than 64 bytes, an outer signature algorithm that differs
// from the inner one, invalid times, malformed names (undecodable string
// values), a malformed public key of a known kind, unique identifiers in v1,
// extensions outside v3, duplicate extensions ("x509: certificate contains
// duplicate extensions"), malformed basic-constraints, key-usage,
// extended-key-usage, subject-alternative-name, subject- and
// authority-key-identifier extensions, IP addresses other than 4 or 16
// bytes. Accepted: unknown signature algorithms (kUnknown), unknown public
// key algorithms and curves (kOther), unknown extensions whether critical or
// not, negative and zero serials, an explicit critical FALSE or cA FALSE, an
// explicitly encoded v1 version, non-string attribute values (text nullopt),
// empty RDNs, empty extension lists, a signature BIT STRING with unused bits.
Result<CertPtr> ParseCertificate(ByteView der);
// Parses a concatenation of one or more DER certificates with nothing after
// the last; each certificate gets its own buffer. Any failure fails the
// whole list with that certificate's error; empty input is refused.
Result<std::vector<CertPtr>> ParseCertificates(ByteView der);

}  // namespace olvanta::certs
