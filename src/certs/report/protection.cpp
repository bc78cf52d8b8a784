/*
 * Turns the protection record of a PKCS#12 file into text and JSON. The one-line summary is built
 * from three independent parts, encryption, MAC and iteration counts, and the JSON object repeats
 * that line before giving the same facts field by field. Both outputs take cipher and digest names
 * from the same helpers, so their wording agrees. The functions keep no state; the JSON ones write
 * to the caller's writer, which must be at a point where a value may follow.
 */
#include "certs/report/protection.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace olvanta::certs {
namespace {

std::string_view DigestName(crypto::Hash h) {
  return crypto::HashName(h);
}

// "AES-256", "3DES", "RC2-40", ... for the line.
std::string_view ShortCipher(crypto::Cipher c) {
  switch (c) {
    case crypto::Cipher::kAes128Cbc:
      return "AES-128";
    case crypto::Cipher::kAes192Cbc:
      return "AES-192";
    case crypto::Cipher::kAes256Cbc:
      return "AES-256";
    case crypto::Cipher::kDesEde3Cbc:
      return "3DES";
    case crypto::Cipher::kRc2Cbc40:
      return "RC2-40";
    case crypto::Cipher::kRc2Cbc128:
      return "RC2-128";
  }
  return "";
}

// The cipher field is consulted only when there is a scheme.
std::string ShortName(const PbeScheme& s) {
  if (s.kind == PbeScheme::Kind::kNone) return "unencrypted";
  return std::string(ShortCipher(s.cipher));
}

// Changes a leading ASCII lower-case letter only: "unencrypted key, ..." becomes "Unencrypted key,
// ...", while "3DES key, ..." stays as it is.
std::string Capitalised(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// The first key bag stands for the key; with no key bag, the certificates' scheme alone decides
// the text.
std::string EncryptionPart(const Pkcs12Protection& p) {
  std::optional<PbeScheme> key;
  if (!p.keyBags.empty()) key = p.keyBags.front();
  const PbeScheme& certs = p.certificates;
  if (!key) {
    return certs.kind == PbeScheme::Kind::kNone ? "Not encrypted" : ShortName(certs);
  }
  if (key->kind == PbeScheme::Kind::kNone && certs.kind == PbeScheme::Kind::kNone)
    return "Not encrypted";
  // Names are compared, not schemes, so two AES-256 parts that differ in PRF or iterations still
  // read as one "AES-256".
  if (ShortName(*key) == ShortName(certs)) return ShortName(certs);
  return Capitalised(ShortName(*key) + " key, " + ShortName(certs) + " certificates");
}

std::string MacPart(const MacScheme& m) {
  switch (m.kind) {
    case MacScheme::Kind::kNone:
      return "no MAC";
    case MacScheme::Kind::kHmac:
      return std::string(DigestName(m.digest)) + " MAC";
    case MacScheme::Kind::kPbmac1:
      return "PBMAC1 HMAC-" + std::string(DigestName(m.digest));
  }
  return "";
}

// Unprotected parts add no count, so they cannot widen the range. Counts of 2048, 2048 and 10000
// give "2048 to 10000 iterations".
std::string IterationsPart(const Pkcs12Protection& p) {
  std::vector<std::uint64_t> counts;
  for (const PbeScheme& k : p.keyBags)
    if (k.kind != PbeScheme::Kind::kNone) counts.push_back(k.iterations);
  if (p.certificates.kind != PbeScheme::Kind::kNone) counts.push_back(p.certificates.iterations);
  if (p.mac.kind != MacScheme::Kind::kNone) counts.push_back(p.mac.iterations);
  // Must come before the search below, whose iterators could not be dereferenced for an empty
  // list.
  if (counts.empty()) return "";
  const auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
  if (*lo == *hi) return std::to_string(*lo) + (*lo == 1 ? " iteration" : " iterations");
  return std::to_string(*lo) + " to " + std::to_string(*hi) + " iterations";
}

void WriteEncryption(json::Writer& w, const PbeScheme& s) {
  w.BeginObject();
  w.Key("scheme");
  switch (s.kind) {
    case PbeScheme::Kind::kNone:
      w.String("none");
      // This case closes the object itself, because the cipher and iteration fields below apply
      // only to encrypted parts.
      w.EndObject();
      return;
    case PbeScheme::Kind::kPkcs12Pbe:
      w.String("PKCS#12 PBE");
      break;
    case PbeScheme::Kind::kPbes2:
      w.String("PBES2");
      break;
  }
  w.Key("cipher");
  w.String(std::string(ShortCipher(s.cipher)) + "-CBC");
  if (s.kind == PbeScheme::Kind::kPbes2) {
    w.Key("prf");
    w.String("HMAC-" + std::string(DigestName(s.prf)));
  }
  w.Key("iterations");
  w.Int(static_cast<int64_t>(s.iterations));
  w.EndObject();
}

}  // namespace

std::string ProtectionSummary(const Pkcs12Protection& protection) {
  std::string line = EncryptionPart(protection) + " · " + MacPart(protection.mac);
  const std::string iterations = IterationsPart(protection);
  // Without counts the separator is dropped too, leaving "Not encrypted · no MAC".
  if (!iterations.empty()) line += " · " + iterations;
  return line;
}

void WriteProtection(json::Writer& w, const Pkcs12Protection& protection) {
  w.BeginObject();
  w.Key("summary");
  w.String(ProtectionSummary(protection));
  w.Key("mac");
  w.BeginObject();
  w.Key("scheme");
  const MacScheme& m = protection.mac;
  if (m.kind == MacScheme::Kind::kNone) {
    w.String("none");
  } else {
    w.String(m.kind == MacScheme::Kind::kHmac ? "HMAC" : "PBMAC1");
    w.Key("digest");
    w.String(DigestName(m.digest));
    if (m.kind == MacScheme::Kind::kPbmac1) {
      w.Key("prf");
      w.String("HMAC-" + std::string(DigestName(m.prf)));
    }
    w.Key("iterations");
    w.Int(static_cast<int64_t>(m.iterations));
  }
  w.EndObject();
  w.Key("keyBags");
  w.BeginArray();
  // Every key bag gets an entry here, in order, whereas the summary names only the first one's
  // cipher.
  for (const PbeScheme& k : protection.keyBags)
    WriteEncryption(w, k);
  w.EndArray();
  w.Key("certificates");
  WriteEncryption(w, protection.certificates);
  w.EndObject();
}

}  // namespace olvanta::certs
