// X.509 certificates (RFC 5280): the parsed form that the rest of the library
// reads. A Certificate owns its complete DER encoding; every view it exposes
// points into that buffer and lives as long as the Certificate.
#pragma once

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

// "SHA256-RSA", ..., "0" for unknown.
std::string SignatureAlgorithmName(SignatureAlgorithm alg);

// One attribute of a distinguished name.
struct NameAttribute {
  ByteView type;                    // OID contents
  std::uint8_t valueTag;            // ASN.1 tag of the value
  ByteView value;                   // value contents
  ByteView valueDer;                // the value's complete TLV
  std::optional<std::string> text;  // UTF-8 text for string types, else nullopt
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

// Extended-key-usage purposes recognised by number (0 any, 1 serverAuth, ...
// 13 Microsoft kernel code signing), in encoded order; others as OIDs.
struct ExtKeyUsage {
  std::vector<int> known;
  std::vector<std::string> unknownOids;  // dotted
};

struct Extension {
  ByteView oid;
  bool critical = false;
  ByteView value;  // contents of the extnValue OCTET STRING
};

class Certificate {
 public:
  // The complete DER; the to-be-signed part; subject and issuer names.
  ByteView Der() const { return *der_; }
  ByteView TbsDer() const { return tbs_; }
  int Version() const { return version_; }  // 1, 2 or 3
  // Serial INTEGER contents (two's complement, may be negative).
  ByteView Serial() const { return serial_; }
  SignatureAlgorithm SigAlg() const { return sigAlg_; }
  ByteView SignatureAlgorithmDer() const { return sigAlgDer_; }
  ByteView Signature() const { return signature_; }
  const Name& Subject() const { return subject_; }
  const Name& Issuer() const { return issuer_; }
  Instant NotBefore() const { return notBefore_; }
  Instant NotAfter() const { return notAfter_; }
  ByteView SubjectPublicKeyInfoDer() const { return spki_; }
  const PublicKey& PublicKeyValue() const { return publicKey_; }

  const std::optional<BasicConstraints>& Basic() const { return basic_; }
  // Key-usage bits (bit 0 = digitalSignature ... bit 8 = decipherOnly).
  std::optional<std::uint16_t> KeyUsageBits() const { return keyUsage_; }
  const std::optional<ExtKeyUsage>& Eku() const { return eku_; }
  const std::vector<std::string>& DnsNames() const { return dns_; }
  const std::vector<std::string>& EmailAddresses() const { return emails_; }
  const std::vector<std::string>& Uris() const { return uris_; }
  const std::vector<Bytes>& IpAddresses() const { return ips_; }  // 4 or 16 bytes each
  ByteView SubjectKeyId() const { return ski_; }
  ByteView AuthorityKeyId() const { return aki_; }
  const std::vector<Extension>& Extensions() const { return extensions_; }

 private:
  friend Result<std::shared_ptr<const Certificate>> ParseCertificate(ByteView der);
  Certificate() = default;

  std::shared_ptr<const Bytes> der_;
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

// Parses exactly one DER certificate (nothing may follow it); copies `der`
// into the certificate's own buffer.
Result<CertPtr> ParseCertificate(ByteView der);
// Parses a concatenation of one or more DER certificates with nothing after
// the last. Any failure fails the whole list.
Result<std::vector<CertPtr>> ParseCertificates(ByteView der);

}  // namespace olvanta::certs
