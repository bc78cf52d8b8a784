// The PKCS#7 records (RFC 2315) that the readers and writers of certificate
// bundles share: ContentInfo and SignedData, read field by field as strict DER
// and written back with definite, shortest lengths.
#pragma once

#include <optional>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/der/der.h"
#include "certs/pkcs/oids.h"

namespace olvanta::certs {

// The content types are oids::kPkcs7Data, kPkcs7SignedData and
// kPkcs7EncryptedData (certs/pkcs/oids.h).

// ContentInfo ::= SEQUENCE {
//   contentType ContentType,
//   content [0] EXPLICIT ANY DEFINED BY contentType OPTIONAL }
//
// When read, every view points into the input of ParseContentInfo.
struct contentInfo {
  ByteView contentType;  // OBJECT IDENTIFIER contents
  // The [0] wrapper, kept raw: `content->contents` is the complete encoding
  // of the inner value. nullopt when absent.
  std::optional<der::Element> content;
};

// SignedData ::= SEQUENCE {
//   version Version,
//   digestAlgorithms DigestAlgorithmIdentifiers,
//   contentInfo ContentInfo,
//   certificates [0] IMPLICIT ExtendedCertificatesAndCertificates OPTIONAL,
//   crls [1] IMPLICIT CertificateRevocationLists OPTIONAL,
//   signerInfos SignerInfos }
//
// Only `certificates` is interpreted by the reader; the other fields are kept
// as complete raw elements. When read, every view points into the input of
// ParseSignedData.
struct signedData {
  ByteView version;  // INTEGER contents (validated as minimal)
  der::Element digestAlgorithms;
  der::Element contentInfo;
  // The [0] IMPLICIT element; its contents are the concatenated DER
  // encodings of the certificates. nullopt when absent.
  std::optional<der::Element> certificates;
  std::optional<der::Element> crls;  // [1] IMPLICIT, not examined
  der::Element signerInfos;
};

// Reads one ContentInfo SEQUENCE from `r`. Errors: the DER reader's message.
Result<contentInfo> ReadContentInfo(der::Reader& r);

// Reads one ContentInfo from the start of `data`; bytes after it are left to
// the caller (`rest`, when given, receives them).
// Errors: the DER reader's message ("malformed DER: ...").
Result<contentInfo> ParseContentInfo(ByteView data, ByteView* rest = nullptr);

// Reads `data` as exactly one SignedData SEQUENCE. The certificates and CRLs
// fields are the constructed tags A0 and A1 (they are SETs); nothing may
// follow the signerInfos inside the SEQUENCE.
// Errors: the DER reader's message.
Result<signedData> ParseSignedData(ByteView data);

// DER of a ContentInfo: the content type and, when present, `content` (the
// complete encoding of the inner value) wrapped in [0] EXPLICIT.
Bytes EncodeContentInfo(ByteView contentType, std::optional<ByteView> content);

// DER of a SignedData from its fields. `version` is INTEGER contents; the
// element fields are written from their `full` encodings, `certificates` and
// `crls` as constructed [0] and [1] around their `contents`.
Bytes EncodeSignedData(const signedData& sd);

}  // namespace olvanta::certs
