/*
 * Turns the blocks of a PEM text into certificates, keys and notes. parsePEM takes the blocks in
 * the order found, and kindOf decides from the label alone how each is read. A certificate, key or
 * PKCS#7 block that fails to parse ends the whole read with an error, while encrypted keys and
 * unknown labels only leave notes. When no certificate or key was found, those notes become the
 * error text.
 */
#include "certs/codec/pem.h"

#include <string>
#include <string_view>
#include <unordered_set>

#include "certs/base/text.h"
#include "certs/der/der.h"
#include "certs/keys/keys.h"
#include "certs/read/readers.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

namespace {

constexpr std::string_view kLegacyEncryptedKeyNote =
    "An encrypted legacy PEM private key was found. Olvanta v1.0 cannot decrypt encrypted PEM "
    "keys; it was not loaded.";
constexpr std::string_view kEncryptedPkcs8Note =
    "An encrypted PKCS#8 private key was found. Olvanta v1.0 cannot decrypt encrypted PEM keys; it "
    "was not loaded.";

enum class BlockKind {
  kCertificate,
  kTrustedCertificate,
  kKey,
  kEncryptedKey,
  kPkcs7,
  kSkip,
  kOther
};

// Labels must match exactly, including case. kSkip passes over a block silently, while kOther
// leads to a note.
BlockKind kindOf(std::string_view label) {
  if (label == "CERTIFICATE" || label == "X509 CERTIFICATE") return BlockKind::kCertificate;
  if (label == "TRUSTED CERTIFICATE") return BlockKind::kTrustedCertificate;
  if (label == "PRIVATE KEY" || label == "RSA PRIVATE KEY" || label == "EC PRIVATE KEY")
    return BlockKind::kKey;
  if (label == "ENCRYPTED PRIVATE KEY") return BlockKind::kEncryptedKey;
  if (label == "PKCS7" || label == "CERTIFICATE CHAIN") return BlockKind::kPkcs7;
  if (label == "EC PARAMETERS") return BlockKind::kSkip;
  return BlockKind::kOther;
}

// A "TRUSTED CERTIFICATE" block is OpenSSL's certificate followed by its
// trust settings (X509_AUX); only the first element is the certificate.
ByteView certificateOfTrusted(ByteView data) {
  der::Reader r(data);
  auto first = r.ReadAny();
  // If no element can be read, the whole body is handed on, and ParseCertificate decides on it.
  return first.ok() ? first->full : data;
}

// Wipes the decoded bodies of key blocks when the reading ends, however it
// ends.
struct KeyBlockWiper {
  std::vector<codec::PemBlock>& blocks;
  ~KeyBlockWiper() {
    for (codec::PemBlock& b : blocks) {
      BlockKind k = kindOf(b.label);
      if (k == BlockKind::kKey || k == BlockKind::kEncryptedKey) SecureWipe(b.data);
    }
  }
};

}  // namespace

Result<Parsed> parsePEM(ByteView data) {
  std::vector<codec::PemBlock> blocks = codec::FindPemBlocks(data);
  // Declared after `blocks` so that it is destroyed first, while the blocks still exist.
  KeyBlockWiper wiper{blocks};
  Parsed out;
  out.format = Format::kPem;
  // The vector keeps the order of first appearance and the set detects repeats, so three blocks
  // with the same unknown label give one note.
  std::vector<std::string> ignored;
  std::unordered_set<std::string> ignoredSeen;
  for (codec::PemBlock& block : blocks) {
    switch (kindOf(block.label)) {
      case BlockKind::kCertificate:
      case BlockKind::kTrustedCertificate: {
        ByteView der = block.data;
        if (kindOf(block.label) == BlockKind::kTrustedCertificate) der = certificateOfTrusted(der);
        auto cert = ParseCertificate(der);
        if (!cert.ok()) return cert.error().Wrap("A PEM certificate block cannot be parsed: ");
        out.certificates.push_back(std::move(cert).value());
        break;
      }
      case BlockKind::kKey: {
        // The header's presence is enough; its value is not read. This test must precede parseKey,
        // whose failure on an encrypted body would reject the whole file instead of leaving a
        // note.
        if (block.HasHeader("Proc-Type")) {
          out.notes.push_back(
              {NoteKind::kEncryptedLegacyKey, std::string(kLegacyEncryptedKeyNote)});
          break;
        }
        auto key = parseKey(block.data);
        if (!key.ok()) return key.error().Wrap("A PEM private key block cannot be parsed: ");
        out.keys.push_back(std::move(key).value());
        break;
      }
      case BlockKind::kEncryptedKey:
        out.notes.push_back({NoteKind::kEncryptedPkcs8Key, std::string(kEncryptedPkcs8Note)});
        break;
      case BlockKind::kPkcs7: {
        auto certs = parsePKCS7(block.data);
        if (!certs.ok()) return certs.error().Wrap("A PEM PKCS#7 block cannot be parsed: ");
        for (CertPtr& c : *certs)
          out.certificates.push_back(std::move(c));
        break;
      }
      case BlockKind::kSkip:
        break;
      case BlockKind::kOther:
        if (ignoredSeen.insert(block.label).second) ignored.push_back(block.label);
        break;
    }
  }
  // Added after the loop, so these notes follow the encrypted-key notes wherever the blocks stood
  // in the file.
  for (const std::string& label : ignored)
    out.notes.push_back(
        {NoteKind::kIgnoredPemBlock, "A PEM block of type " + Quote(label) + " was ignored."});
  // One certificate or key is enough for success; the notes then travel with the result.
  if (!out.certificates.empty() || !out.keys.empty()) return out;
  // Reached, for example, when the text holds only an "EC PARAMETERS" block, which leaves no note.
  if (out.notes.empty())
    return Error("No readable PEM certificate or private key blocks were found");
  std::string message;
  for (const Note& note : out.notes) {
    if (!message.empty()) message += ' ';
    message += note.text;
  }
  return Error(std::move(message));
}

}  // namespace olvanta::certs
