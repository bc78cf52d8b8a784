// The analysis record: the one form in which the results of an analysis
// (certificate descriptions, keys, chains, findings, counts and the verdict)
// leave the certificate library. Plain values; nothing here refers back to the
// parsed certificates or holds key material.
//
// Field names are the JSON member names of the record (report_json.h writes
// them in declaration order).
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certs/base/time.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/read/format.h"

namespace olvanta::certs {

// A finding's severity: a text type with exactly four values, ranked
//   "error" 0, "warning" 1, "info" 2, "ok" 3.
// A default-constructed Severity is the empty text (an analysis's verdict
// before it is decided); its rank is 4, after every real severity.
class Severity {
 public:
  enum Value : std::uint8_t { kError = 0, kWarning = 1, kInfo = 2, kOk = 3, kNone = 4 };

  constexpr Severity() = default;
  constexpr Severity(Value v) : v_(v) {}  // NOLINT: implicit, Severity::kError reads naturally

  // The severity named by `text` ("error", "warning", "info", "ok"; exact,
  // lower case); nullopt for any other text.
  static std::optional<Severity> FromText(std::string_view text);

  // "error", "warning", "info", "ok", or "" for the empty severity.
  std::string_view Text() const;
  constexpr int Rank() const { return v_; }
  constexpr bool empty() const { return v_ == kNone; }
  constexpr Value value() const { return v_; }

  friend constexpr bool operator==(Severity a, Severity b) { return a.v_ == b.v_; }

  // Orders severities by their text ("error" < "info" < "ok" < "warning"),
  // the order in which JSON writes the keys of a map from severity.
  struct TextLess {
    bool operator()(Severity a, Severity b) const { return a.Text() < b.Text(); }
  };

 private:
  Value v_ = kNone;
};

// A certificate's validity at the analysis time, a text type with four
// values: "valid", "expiring-soon", "expired", "not-yet-valid". A
// default-constructed Validity is the empty text.
class Validity {
 public:
  enum Value : std::uint8_t { kValid, kExpiringSoon, kExpired, kNotYetValid, kNone };

  constexpr Validity() = default;
  constexpr Validity(Value v) : v_(v) {}  // NOLINT: implicit, like Severity

  // "valid", "expiring-soon", "expired", "not-yet-valid", or "".
  constexpr std::string_view Text() const {
    switch (v_) {
      case kValid:
        return "valid";
      case kExpiringSoon:
        return "expiring-soon";
      case kExpired:
        return "expired";
      case kNotYetValid:
        return "not-yet-valid";
      default:
        return "";
    }
  }
  constexpr Value value() const { return v_; }

  friend constexpr bool operator==(Validity a, Validity b) { return a.v_ == b.v_; }

 private:
  Value v_ = kNone;
};

// How the chain from one chain end ends, a text type with five values:
// "complete", "root-not-provided", "issuer-missing", "root-only",
// "self-signed". A default-constructed ChainStatus is the empty text.
class ChainStatus {
 public:
  enum Value : std::uint8_t {
    kComplete,
    kRootNotProvided,
    kIssuerMissing,
    kRootOnly,
    kSelfSigned,
    kNone
  };

  constexpr ChainStatus() = default;
  constexpr ChainStatus(Value v) : v_(v) {}  // NOLINT: implicit, like Severity

  // "complete", "root-not-provided", "issuer-missing", "root-only",
  // "self-signed", or "".
  constexpr std::string_view Text() const {
    switch (v_) {
      case kComplete:
        return "complete";
      case kRootNotProvided:
        return "root-not-provided";
      case kIssuerMissing:
        return "issuer-missing";
      case kRootOnly:
        return "root-only";
      case kSelfSigned:
        return "self-signed";
      default:
        return "";
    }
  }
  constexpr Value value() const { return v_; }

  friend constexpr bool operator==(ChainStatus a, ChainStatus b) { return a.v_ == b.v_; }

 private:
  Value v_ = kNone;
};

// Test output (gtest prints values through these): the fixed texts.
std::ostream& operator<<(std::ostream& os, Severity s);
std::ostream& operator<<(std::ostream& os, Validity v);
std::ostream& operator<<(std::ostream& os, ChainStatus s);

// Number of findings per severity; a severity without findings has no entry.
// Iterates in text order (error, info, ok, warning).
using SeverityCounts = std::map<Severity, int64_t, Severity::TextLess>;

// One input file.
struct FileSummary {
  std::string name;                // the file's display name as given in its Input
  Format format;                   // the file's format; empty for files not inspected
  int64_t certificates = 0;        // certificates read from the file, duplicates included
  int64_t keys = 0;                // private keys read from the file, duplicates included
  std::vector<std::string> notes;  // the reader's notes, in order
  // What protects a PKCS#12 file that was read (Parsed::protection); absent
  // for every other file and for files not inspected.
  std::optional<Pkcs12Protection> protection = std::nullopt;
};

// The description of one distinct certificate (describe.h says how each
// value is computed). Called CertificateInfo because Certificate is the
// parsed X.509 certificate (certs/x509/certificate.h).
struct CertificateInfo {
  std::string id;            // CertificateID: SHA-256 of the DER, 64 lower-case hex digits
  std::string subject;       // distinguished-name text; "(empty subject)" when empty
  std::string issuer;        // distinguished-name text, possibly empty
  std::string subjectName;   // DisplayName of the subject
  std::string issuerName;    // DisplayName of the issuer
  std::string serialNumber;  // upper-case hex byte pairs joined by ":"
  Instant notBefore;
  Instant notAfter;
  int64_t daysRemaining = 0;  // whole days from the analysis time to notAfter
  Validity validity;
  std::vector<std::string> dnsNames;
  std::vector<std::string> ipAddresses;
  std::vector<std::string> emailAddresses;
  std::vector<std::string> uris;
  std::string signatureAlgorithm;  // "SHA256-RSA", ..., "0" for unknown
  std::string publicKeyAlgorithm;  // "RSA", "ECDSA", "Ed25519", "Unknown"
  int64_t keySize = 0;             // bits; 0 for "Unknown"
  std::string keyDescription;      // "RSA 2048-bit", "ECDSA P-256 (256-bit)", ...
  bool isCA = false;
  bool selfSigned = false;
  std::string role;  // "Root CA", "Self-signed", "Intermediate CA", "End entity"
  std::vector<std::string> keyUsage;
  std::vector<std::string> extKeyUsage;
  std::string subjectKeyId;          // hex byte pairs; "" when absent
  std::string authorityKeyId;        // hex byte pairs; "" when absent
  std::string sha1;                  // SHA-1 of the DER as hex byte pairs
  std::string sha256;                // SHA-256 of the DER as hex byte pairs
  std::vector<std::string> sources;  // names of the files holding it, input order, each once
};

// One distinct private key. Holds no key material.
struct Key {
  std::string id;             // KeyID of its public half
  std::string description;    // KeyDescription of its public half
  std::string source;         // the first file that held it
  std::string certificateId;  // first pooled certificate with the same public key; optional
  bool matched = false;       // true exactly when certificateId is set
};

// One certificate of a chain: its position in Analysis::certificates, whose
// id, subjectName, role and validity are the link's certificateId, name,
// role and validity (what the reports write for it). A few bytes per link
// instead of copies of the texts.
struct ChainLink {
  std::size_t certificate = 0;
};

// The chain built from one chain end.
struct Chain {
  std::string name;  // display name of the chain end's subject
  // At least one; each names an entry of Analysis::certificates. The first
  // is the chain end, whose id the reports write as the chain's leafId.
  std::vector<ChainLink> links;
  ChainStatus status;
  std::string summary;
  std::string keyId;  // key identifier of the chain end's key; optional
};

// One result of a check.
struct Finding {
  Severity severity;
  std::string code;  // stable lower-case hyphenated code ("expired", "key-match", ...)
  std::string title;
  std::string detail;
  std::string certificateId;  // the certificate concerned; optional
};

// The root record.
struct Analysis {
  std::string tool;     // "Olvanta 1.0.1"
  Instant generatedAt;  // the analysis time truncated to whole seconds
  int64_t expiringSoonDays = 30;
  Severity verdict;
  std::string verdictText;
  SeverityCounts counts;
  std::vector<FileSummary> files;
  std::vector<CertificateInfo> certificates;
  std::vector<Key> keys;
  std::vector<Chain> chains;
  std::vector<Finding> findings;
  std::vector<std::string> limitations;
};

inline constexpr std::string_view kToolName = "Olvanta 1.0.1";

// The four fixed texts of what the program does not check, in order.
inline constexpr std::array<std::string_view, 4> kLimitations = {
    "Revocation is not checked (no OCSP or CRL requests).",
    "Missing certificates are not downloaded (no AIA fetching); chains are built only from the "
    "files you provide.",
#ifdef _WIN32
    "Trust is not evaluated against the Windows certificate store or any other trust store.",
#else
    "Trust is not evaluated against the system certificate store or any other trust store.",
#endif
    "Hostname matching, certificate policies and name constraints are not validated.",
};

// The id of the chain end of `chain` (its first link), "" for a chain
// without links.
const std::string& LeafId(const std::vector<CertificateInfo>& certificates, const Chain& chain);

// Sorts findings by severity rank, lowest rank ("error") first. Stable:
// findings of one severity keep their order.
void SortFindings(std::vector<Finding>& findings);

// The number of findings per severity present.
SeverityCounts CountFindings(const std::vector<Finding>& findings);

}  // namespace olvanta::certs
