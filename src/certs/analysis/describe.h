// Descriptions of certificates and keys: display names, distinguished-name
// text, key descriptions, usages, validity and `Describe`, which turns one
// parsed certificate into its CertificateInfo. All functions are pure and
// never fail: unknown or absent values give empty texts, empty lists or the
// documented fallbacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certs/analysis/analysis.h"
#include "certs/base/bytes.h"
#include "certs/base/time.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// The description of a certificate at `now`, with `thresholdDays` (at least
// 1) as the expiring-soon threshold. `sources` is left empty.
CertificateInfo Describe(const Certificate& cert, Instant now, int64_t thresholdDays);
// The same with the answer of IsSelfSigned(cert) given, for callers that
// have made that check already.
CertificateInfo Describe(const Certificate& cert, Instant now, int64_t thresholdDays,
                         bool selfSigned);

// The display name of the subject (`subject` true) or the issuer:
//   1. the common name (the last CN attribute with a text value) if not empty;
//   2. else the first organization text value, even when it is empty;
//   3. else the distinguished-name text if not empty;
//   4. else "(empty name)".
std::string DisplayName(const Certificate& cert, bool subject);

// The distinguished-name text of `name`, a form close to RFC 2253:
// attributes of non-standard types first (each on its own, in encoded order,
// as dotted-OID=#hex of the value re-encoded in DER: a text value as
// PrintableString when every character allows it, else UTF8String; a value
// without text as its original DER), then one group each for C, ST, L,
// STREET, POSTALCODE, O, OU (all text values), CN (the display common name)
// and SERIALNUMBER (the last text value); written from the last group to the
// first, groups joined by ",", values of one group by "+", values escaped as
// RFC 2253 §2.4 asks (",+\"\\<>;", a leading or trailing space, a leading
// "#"). Attributes of standard types without a text value are left out. An
// empty name gives "".
std::string DistinguishedNameText(const Name& name);

// The last CN attribute with a text value, or "" (also when that value is
// empty).
std::string CommonName(const Name& name);

struct KeyInfo {
  std::string algorithm;    // "RSA", "ECDSA", "Ed25519", "Unknown"
  int64_t bits = 0;         // modulus bit length, curve size, 256; 0 for Unknown
  std::string description;  // "RSA 2048-bit", "ECDSA P-256 (256-bit)", "Ed25519 (256-bit)",
                            // "Unknown key type"
};

// The description of a public key. Kinds other than RSA, ECDSA and Ed25519
// (also ML-DSA and keys the reader could not decode) are ("Unknown", 0,
// "Unknown key type").
KeyInfo KeyDescription(const PublicKey& key);

// The position of the highest set bit of a big-endian magnitude, counted
// from 1 (0 for zero).
int64_t BitLength(ByteView magnitude);

// Key-usage names of the set bits (bit 0 digitalSignature .. bit 8
// decipherOnly), in bit order; empty when `bits` is absent.
std::vector<std::string> KeyUsageNames(std::optional<std::uint16_t> bits);

// The extended key usages of `cert`: recognised purposes first, in encoded
// order ("Server authentication", ..., "Other (7)" for the unnamed ones),
// then unrecognised OIDs in dotted form, in encoded order. Empty when the
// extension is absent.
std::vector<std::string> extKeyUsages(const Certificate& cert);

// The text of a recognised extended-key-usage purpose number.
std::string ExtKeyUsageName(int purpose);

// The serial number text: hex byte pairs of the magnitude of the INTEGER
// (its absolute value, big-endian, without leading zero bytes); "" for 0.
// `contents` are the INTEGER's content octets in two's complement.
std::string SerialNumberText(ByteView contents);

// An IP address as text: 4 bytes and IPv4-mapped 16 bytes in dotted
// decimal, other 16-byte addresses in RFC 5952 form. Any other length gives
// "?" followed by lower-case hex digits, and no bytes "<nil>".
std::string IPText(ByteView ip);

// A URI of a subject alternative name written back in RFC 3986 form: the
// scheme (RFC 3986 §3.1, the text before the first ":" when it has scheme
// syntax) in lower case and every other part as it stands. Bytes that RFC
// 3986 allows nowhere in a URI (controls, space, non-ASCII, "\"<>\\^`{|}")
// and a "%" not followed by two hex digits are percent-encoded ("%20"), so
// the result is always RFC 3986 text.
std::string URIText(std::string_view uri);

// Whole days from `now` to `notAfter`, truncated toward zero: the clamped
// nanosecond difference in hours (as a double) divided by 24.
int64_t DaysRemaining(Instant notAfter, Instant now);

// Not yet valid (now before notBefore), expired (now after notAfter), valid
// (more than thresholdDays × 24 h left), else expiring soon.
Validity ValidityAt(Instant notBefore, Instant notAfter, Instant now, int64_t thresholdDays);

// "Root CA", "Self-signed", "Intermediate CA" or "End entity".
std::string Role(bool selfSigned, bool isCA);

// True when the certificate carries basic constraints with cA true.
bool IsCA(const Certificate& cert);

// The date of `t` in UTC, "2025-03-07 09:05".
std::string DateMinuteText(Instant t);
// The date of `t` in UTC, "2025-03-07".
std::string DateText(Instant t);

}  // namespace olvanta::certs
