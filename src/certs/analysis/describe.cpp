/*
 * Turns a parsed certificate into the texts and values of a CertificateInfo: names, serial number,
 * addresses, key, usages, fingerprints and validity. Describe drives the work and calls the
 * smaller formatters, which keep no state of their own, so their order matters only where one
 * field is computed from another. Only daysRemaining and validity depend on the instant passed in;
 * the rest follows from the certificate and the selfSigned flag. The name helpers build on each
 * other: DisplayName falls back from CommonName to an organization and then to
 * DistinguishedNameText.
 */
#include "certs/analysis/describe.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "certs/base/text.h"
#include "certs/crypto/digest.h"
#include "certs/der/der.h"
#include "certs/x509/identity.h"
#include "certs/x509/signature.h"

namespace olvanta::certs {
namespace {

// DecodeUtf8 advances pos itself, which is why the loop has no increment. An empty string passes.
bool validUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();)
    if (DecodeUtf8(s, pos) < 0) return false;
  return true;
}

// ---- Distinguished names -------------------------------------------------

// The standard attribute types 2.5.4.n, in the order their groups are built.
enum StdType { kC, kST, kL, kStreet, kPostalCode, kO, kOU, kCN, kSerial, kNumStd };
// Indexed by StdType, as is kStdShort: the enum and both tables must keep the same order, or
// values get the wrong label.
constexpr std::uint8_t kStdArc[kNumStd] = {6, 8, 7, 9, 17, 10, 11, 3, 5};
constexpr const char* kStdShort[kNumStd] = {"C", "ST", "L",  "STREET",      "POSTALCODE",
                                            "O", "OU", "CN", "SERIALNUMBER"};

// The standard type of an attribute type OID, or kNumStd.
int stdType(ByteView oid) {
  if (oid.size() != 3 || oid[0] != 0x55 || oid[1] != 0x04) return kNumStd;
  for (int i = 0; i < kNumStd; ++i)
    if (oid[2] == kStdArc[i]) return i;
  return kNumStd;
}

// RFC 2253 §2.4 escaping, as the distinguished-name text uses it. Bytes
// that are not UTF-8 become U+FFFD.
std::string escapeValue(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t k = 0; k < v.size();) {
    // DecodeUtf8 moves k past the character, so the position tests below need the offset where it
    // began.
    const std::size_t start = k;
    const int32_t r = DecodeUtf8(v, k);  // -1 (written as U+FFFD) for a byte that is not UTF-8
    bool escape = false;
    switch (r) {
      case ',':
      case '+':
      case '"':
      case '\\':
      case '<':
      case '>':
      case ';':
        escape = true;
        break;
      case ' ':
        escape = start == 0 || start == v.size() - 1;
        break;
      case '#':
        escape = start == 0;
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    AppendUtf8(out, r);
  }
  return out;
}

// The ranges cover ' ( ) and + , - . / besides letters, digits, space, colon, equals sign and
// question mark. Characters such as * and @ are outside the set and make otherAttribute choose
// UTF8String.
bool printableStringChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= '\'' && c <= ')') || (c >= '+' && c <= '/') || c == ' ' || c == ':' || c == '=' ||
         c == '?';
}

// An attribute of a non-standard type: OID=#hex of the value in DER.
std::string otherAttribute(const NameAttribute& a) {
  const std::string oid = der::OidToString(a.type);
  Bytes encoded;
  if (a.text) {
    const std::string& t = *a.text;
    // Text that is not valid UTF-8 cannot be put in a UTF8String, so it is written as escaped text
    // without the # that marks hex.
    if (!validUtf8(t)) return oid + "=" + escapeValue(t);
    // The value is encoded afresh from its text, so the string type in the hex is chosen by its
    // characters and may differ from the one in the certificate. "abc" gives 1303616263. Only a
    // value without text keeps its original DER.
    encoded = std::all_of(t.begin(), t.end(), printableStringChar) ? der::PrintableString(t)
                                                                   : der::Utf8String(t);
  } else {
    encoded = ToBytes(a.valueDer);
  }
  return oid + "=#" + HexLower(encoded);
}

}  // namespace

// Later matches overwrite earlier ones, so the last common name wins, even an empty one. Without
// any the result is empty.
std::string CommonName(const Name& name) {
  std::string cn;
  for (const auto& rdn : name.rdns)
    for (const auto& a : rdn)
      if (a.text && stdType(a.type) == kCN) cn = *a.text;
  return cn;
}

// Attributes are regrouped by type, not kept in their RDNs: two O values from separate RDNs come
// out joined as "O=b+O=a" or "O=a+O=b", in the order they were read. Groups are then written last
// to first, so a name holding C=US, O=Acme and CN=x reads "CN=x,O=Acme,C=US", and non-standard
// attributes follow the standard ones. Standard attributes without text are left out.
std::string DistinguishedNameText(const Name& name) {
  std::vector<std::vector<std::string>> groups;
  // An array named std does not hide the namespace: lookup of a name before :: ignores variables.
  std::vector<std::string> std[kNumStd];
  for (const auto& rdn : name.rdns) {
    for (const auto& a : rdn) {
      const int t = stdType(a.type);
      if (t == kNumStd) {
        groups.push_back({otherAttribute(a)});
      } else if (a.text) {
        if (t == kCN || t == kSerial) {
          std[t] = {*a.text};  // the last one counts
        } else {
          std[t].push_back(*a.text);
        }
      }
    }
  }
  for (int t = 0; t < kNumStd; ++t) {
    if (std[t].empty()) continue;
    // An empty common name or serial number is dropped entirely, whereas an empty value of another
    // standard type is still written, as in "OU=".
    if ((t == kCN || t == kSerial) && std[t][0].empty()) continue;
    std::vector<std::string> g;
    for (const auto& v : std[t])
      g.push_back(std::string(kStdShort[t]) + "=" + escapeValue(v));
    groups.push_back(std::move(g));
  }
  std::string out;
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (it != groups.rbegin()) out += ',';
    for (std::size_t j = 0; j < it->size(); ++j) {
      if (j) out += '+';
      out += (*it)[j];
    }
  }
  return out;
}

std::string DisplayName(const Certificate& cert, bool subject) {
  const Name& name = subject ? cert.Subject() : cert.Issuer();
  if (std::string cn = CommonName(name); !cn.empty()) return cn;
  // Here the first organization is taken, unlike the common name, where the last one counts.
  for (const auto& rdn : name.rdns)
    for (const auto& a : rdn)
      if (a.text && stdType(a.type) == kO) return *a.text;
  if (std::string dn = DistinguishedNameText(name); !dn.empty()) return dn;
  return "(empty name)";
}

// Counts the bits of a big-endian unsigned number without its leading zeros. For 00 01 00 the
// first non-zero byte is at index 1, one full byte follows and the top byte has one bit: 1 × 8 + 1
// = 9. Empty or all-zero input gives 0.
int64_t BitLength(ByteView m) {
  std::size_t i = 0;
  while (i < m.size() && m[i] == 0)
    ++i;
  if (i == m.size()) return 0;
  int top = 0;
  for (unsigned v = m[i]; v; v >>= 1)
    ++top;
  return static_cast<int64_t>(m.size() - i - 1) * 8 + top;
}

KeyInfo KeyDescription(const PublicKey& key) {
  switch (key.kind) {
    case PublicKeyKind::kRsa: {
      const int64_t bits = BitLength(key.rsaModulus);
      return {"RSA", bits, "RSA " + std::to_string(bits) + "-bit"};
    }
    case PublicKeyKind::kEcdsa: {
      const int bits = CurveBits(key.curve);
      return {"ECDSA", bits,
              std::string("ECDSA ") + CurveName(key.curve) + " (" + std::to_string(bits) + "-bit)"};
    }
    case PublicKeyKind::kEd25519:
      return {"Ed25519", 256, "Ed25519 (256-bit)"};
    default:
      return {"Unknown", 0, "Unknown key type"};
  }
}

// Bit i of the mask stands for kNames[i], so the order of the table is fixed. 0x60 has bits 5 and
// 6 set and gives "Certificate signing" and "CRL signing". An absent extension and a mask of zero
// both give an empty list.
std::vector<std::string> KeyUsageNames(std::optional<std::uint16_t> bits) {
  static constexpr const char* kNames[] = {
      "Digital signature", "Content commitment", "Key encipherment",
      "Data encipherment", "Key agreement",      "Certificate signing",
      "CRL signing",       "Encipher only",      "Decipher only"};
  std::vector<std::string> out;
  if (!bits) return out;
  for (int i = 0; i < 9; ++i)
    if (*bits & (1u << i)) out.emplace_back(kNames[i]);
  return out;
}

std::string ExtKeyUsageName(int purpose) {
  switch (purpose) {
    case 0:
      return "Any purpose";
    case 1:
      return "Server authentication";
    case 2:
      return "Client authentication";
    case 3:
      return "Code signing";
    case 4:
      return "Email protection";
    case 8:
      return "Time stamping";
    case 9:
      return "OCSP signing";
    default:
      return "Other (" + std::to_string(purpose) + ")";
  }
}

// Recognised purposes come first and unrecognised OIDs after them, so the order in the certificate
// is not kept when the two are mixed.
std::vector<std::string> extKeyUsages(const Certificate& cert) {
  std::vector<std::string> out;
  if (!cert.Eku()) return out;
  for (int p : cert.Eku()->known)
    out.push_back(ExtKeyUsageName(p));
  for (const auto& oid : cert.Eku()->unknownOids)
    out.push_back(oid);
  return out;
}

// Writes the magnitude of a DER INTEGER; the sign of a negative one is not shown. FF 7F is -129:
// inverted it is 00 80, plus one 00 81, and without the leading zero 81, which is 129.
std::string SerialNumberText(ByteView contents) {
  Bytes mag(contents.begin(), contents.end());
  if (!mag.empty() && (mag[0] & 0x80)) {
    // Two's complement negation: invert and add one.
    for (auto& b : mag)
      b = static_cast<std::uint8_t>(~b);
    // The carry moves left only while a byte wraps to zero. FF 00 inverts to 00 FF; the last byte
    // wraps, the next becomes 01, giving 01 00, or 256.
    for (auto it = mag.rbegin(); it != mag.rend(); ++it)
      if (++*it != 0) break;
  }
  std::size_t first = 0;
  while (first < mag.size() && mag[first] == 0)
    ++first;
  return HexColon(ByteView(mag).subspan(first));
}

std::string IPText(ByteView ip) {
  auto dotted = [](ByteView b) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return std::string(buf);
  };
  if (ip.empty()) return "<nil>";
  if (ip.size() == 4) return dotted(ip);
  if (ip.size() != 16) {
    std::string odd = "?";  // built in two steps: g++ 12 -O3 warns falsely on "?" + text
    odd += HexLower(ip);
    return odd;
  }
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // An IPv4 address mapped into IPv6 is shown in its dotted form, without the ::ffff: prefix.
  if (std::equal(ip.begin(), ip.begin() + 12, kMapped)) return dotted(ip.subspan(12));
  unsigned g[8];
  for (int i = 0; i < 8; ++i)
    g[i] = unsigned(ip[2 * i]) << 8 | ip[2 * i + 1];
  // RFC 5952 §4.2: the longest run of two or more zero groups, the first of
  // equal runs.
  int zs = -1, ze = -1;
  for (int i = 0; i < 8; ++i) {
    int j = i;
    while (j < 8 && g[j] == 0)
      ++j;
    // The strict comparison keeps the first of equal runs: in 2001:db8:0:0:1:0:0:1 the run at
    // group 2 stays chosen and the text is 2001:db8::1:0:0:1. Both markers start at -1, so any run
    // of two beats the initial length of 0, and with no such run zs never matches an index.
    if (j - i >= 2 && j - i > ze - zs) {
      zs = i;
      ze = j;
    }
  }
  std::string out;
  char buf[8];
  for (int i = 0; i < 8; ++i) {
    if (i == zs) {
      out += "::";
      // The loop's own increment then lands on ze, the first group after the run.
      i = ze - 1;
      continue;
    }
    // No separator is added after "::", which already ends in a colon.
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(buf, sizeof buf, "%x", g[i]);
    out += buf;
  }
  return out;
}

std::string URIText(std::string_view uri) {
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto isHex = [&](char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::size_t schemeEnd = 0;  // length of the scheme, 0 when there is none
  if (!uri.empty() && isAlpha(uri[0])) {
    std::size_t i = 1;
    while (i < uri.size() &&
           (isAlpha(uri[i]) || isDigit(uri[i]) || uri[i] == '+' || uri[i] == '-' || uri[i] == '.'))
      ++i;
    // Without a colon directly after the scheme characters there is no scheme, and nothing is
    // lowercased.
    if (i < uri.size() && uri[i] == ':') schemeEnd = i;
  }
  std::string out;
  out.reserve(uri.size());
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    if (i < schemeEnd) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      continue;
    }
    const bool allowed =
        isAlpha(c) || isDigit(c) ||
        std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
    // An existing escape is kept, so it is not encoded twice. A percent sign without two hex
    // digits after it becomes %25, so "%4" turns into "%254".
    const bool pctTriplet =
        c == '%' && i + 2 < uri.size() && isHex(uri[i + 1]) && isHex(uri[i + 2]);
    if (allowed || pctTriplet) {
      out += c;
    } else {
      static constexpr char kUpperHex[] = "0123456789ABCDEF";
      // A plain char may be signed; without the cast a byte above 7F could give a negative table
      // index.
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kUpperHex[b >> 4];
      out += kUpperHex[b & 15];
    }
  }
  return out;
}

// Whole days, truncated toward zero: 36 hours left gives 1, and a certificate that expired 12
// hours ago gives 0, not -1. A result of 0 therefore does not tell whether it has expired;
// ValidityAt does. Whole hours and the remainder are converted separately to lose less precision
// in the double.
int64_t DaysRemaining(Instant notAfter, Instant now) {
  constexpr int64_t kHour = 3'600'000'000'000;
  const int64_t d = notAfter.NanosSince(now);
  const double hours =
      static_cast<double>(d / kHour) + static_cast<double>(d % kHour) / 3'600'000'000'000.0;
  return static_cast<int64_t>(hours / 24);
}

// Both ends of the period are inclusive: at exactly notAfter the certificate has not expired yet.
// Exactly thresholdDays left counts as expiring soon; with 30 that is 2,592,000,000,000,000 ns,
// and one nanosecond more is valid.
Validity ValidityAt(Instant notBefore, Instant notAfter, Instant now, int64_t thresholdDays) {
  if (now < notBefore) return Validity::kNotYetValid;
  if (now > notAfter) return Validity::kExpired;
  // threshold × 24 h as a signed 64-bit nanosecond count (wrapping, like any
  // fixed-width duration product; callers keep the threshold within range).
  const auto limit = static_cast<int64_t>(static_cast<std::uint64_t>(thresholdDays) *
                                          std::uint64_t{86'400'000'000'000});
  if (notAfter.NanosSince(now) > limit) return Validity::kValid;
  return Validity::kExpiringSoon;
}

std::string Role(bool selfSigned, bool isCA) {
  if (selfSigned) return isCA ? "Root CA" : "Self-signed";
  return isCA ? "Intermediate CA" : "End entity";
}

// A certificate without basic constraints is not a CA.
bool IsCA(const Certificate& cert) {
  return cert.Basic() && cert.Basic()->isCA;
}

std::string DateMinuteText(Instant t) {
  return t.DateMinute();
}

std::string DateText(Instant t) {
  std::string s = t.DateMinute();  // "2025-03-07 09:05"
  // Removes the space and the five characters of the time. DateMinute has to return at least six
  // characters, since the unsigned subtraction would wrap.
  s.resize(s.size() - 6);
  return s;
}

CertificateInfo Describe(const Certificate& cert, Instant now, int64_t thresholdDays) {
  return Describe(cert, now, thresholdDays, IsSelfSigned(cert));
}

// Takes selfSigned from the caller, so the check need not be repeated when its result is already
// known. The sources member is not filled in here.
CertificateInfo Describe(const Certificate& cert, Instant now, int64_t thresholdDays,
                         bool selfSigned) {
  CertificateInfo c;
  // The digest fetched once (crypto::Sha1): an implicit fetch per call
  // serialises the analysis's threads on OpenSSL's algorithm store.
  const std::array<std::uint8_t, 32>& sha256 = cert.Sha256();
  c.id = HexLower(sha256);  // CertificateID
  c.subject = DistinguishedNameText(cert.Subject());
  // Only the subject gets a placeholder; an empty issuer stays an empty string, though issuerName
  // still reads "(empty name)".
  if (c.subject.empty()) c.subject = "(empty subject)";
  c.issuer = DistinguishedNameText(cert.Issuer());
  c.subjectName = DisplayName(cert, true);
  c.issuerName = DisplayName(cert, false);
  c.serialNumber = SerialNumberText(cert.Serial());
  c.notBefore = cert.NotBefore();
  c.notAfter = cert.NotAfter();
  // This and validity are the two members to recompute when a description is reused at another
  // instant.
  c.daysRemaining = DaysRemaining(c.notAfter, now);
  c.validity = ValidityAt(c.notBefore, c.notAfter, now, thresholdDays);
  c.dnsNames = cert.DnsNames();
  for (const auto& ip : cert.IpAddresses())
    c.ipAddresses.push_back(IPText(ip));
  c.emailAddresses = cert.EmailAddresses();
  for (const auto& u : cert.Uris())
    c.uris.push_back(URIText(u));
  c.signatureAlgorithm = SignatureAlgorithmName(cert.SigAlg());
  KeyInfo k = KeyDescription(cert.PublicKeyValue());
  c.publicKeyAlgorithm = std::move(k.algorithm);
  c.keySize = k.bits;
  c.keyDescription = std::move(k.description);
  c.isCA = IsCA(cert);
  c.selfSigned = selfSigned;
  // Needs selfSigned and isCA, so both must be set before it.
  c.role = Role(c.selfSigned, c.isCA);
  c.keyUsage = KeyUsageNames(cert.KeyUsageBits());
  c.extKeyUsage = extKeyUsages(cert);
  c.subjectKeyId = Fingerprint(cert.SubjectKeyId());
  c.authorityKeyId = Fingerprint(cert.AuthorityKeyId());
  c.sha1 = Fingerprint(crypto::Sha1(cert.Der()));
  c.sha256 = Fingerprint(sha256);
  return c;
}

}  // namespace olvanta::certs
