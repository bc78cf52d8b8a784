/*
 * Finds out what a file's bytes hold by trying the formats in a fixed order. Parse looks for PEM
 * text, then PKCS#12, then other DER, and last for bare base64, whose decoded bytes go through the
 * PKCS#12 and DER steps again. Once PEM or PKCS#12 is recognized, that reader's result is final,
 * errors included, while a failed parseDER only leads on to the next step.
 */
#include <algorithm>
#include <string_view>

#include "certs/codec/base64.h"
#include "certs/der/der.h"
#include "certs/keys/keys.h"
#include "certs/pkcs/oids.h"
#include "certs/read/read.h"
#include "certs/read/readers.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

namespace {

constexpr std::string_view kPemBegin = "-----BEGIN ";

bool containsPemBegin(ByteView data) {
  std::string_view text = AsChars(data);
  return text.find(kPemBegin) != std::string_view::npos;
}

}  // namespace

std::optional<Bytes> bareBase64(ByteView data) {
  return codec::BareBase64(data);
}

// Checks the outer shape only, without the password or the MAC, so a true result can still end in
// a parsePKCS12 error.
bool IsPKCS12(ByteView data) {
  der::Reader top(data);
  auto seq = top.ReadNested(der::kSequence);
  if (!seq.ok()) return false;
  auto version = seq->ReadInt64();
  if (!version.ok()) return false;
  auto authSafe = seq->ReadAny();
  if (!authSafe.ok()) return false;
  // The MAC data, when present, must at least be one element; anything
  // after it inside the SEQUENCE is not examined.
  if (!seq->AtEnd() && !seq->ReadAny().ok()) return false;
  ByteView rest = top.Rest();
  // Zero padding after the outer SEQUENCE is accepted, as is no padding; one nonzero byte there
  // gives false.
  if (!std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; })) return false;
  if (*version != 3) return false;
  der::Reader ci(authSafe->full);
  auto ciSeq = ci.ReadNested(der::kSequence);
  if (!ciSeq.ok()) return false;
  auto oid = ciSeq->ReadOid();
  if (!oid.ok()) return false;
  return Equal(*oid, oids::kPkcs7Data);
}

Result<Parsed> parseDER(ByteView data) {
  // A successful but empty list falls through to the next attempts.
  if (auto certs = ParseCertificates(data); certs.ok() && !certs->empty()) {
    Parsed p;
    p.format = Format::kDer;
    p.certificates = std::move(certs).value();
    return p;
  }
  if (auto certs = parsePKCS7(data); certs.ok()) {
    Parsed p;
    p.format = Format::kPkcs7;
    p.certificates = std::move(certs).value();
    return p;
  }
  if (auto key = parseKey(data); key.ok()) {
    Parsed p;
    p.format = Format::kDer;
    p.keys.push_back(std::move(key).value());
    return p;
  }
  return Error("not DER");
}

Result<Parsed> Parse(ByteView data, std::string_view password) {
  if (data.empty()) return FileEmptyError();
  // A file of exactly kMaxFileSize bytes still passes.
  if (data.size() > kMaxFileSize) return FileTooLargeError();
  if (containsPemBegin(data)) return parsePEM(data);
  if (IsPKCS12(data)) return parsePKCS12(data, password);
  if (auto der = parseDER(data); der.ok()) return der;
  if (std::optional<Bytes> decoded = bareBase64(data)) {
    if (IsPKCS12(*decoded)) {
      Result<Parsed> p = parsePKCS12(*decoded, password);
      // The decoded copy may hold a private key, so it is wiped on each path out of this block,
      // but only after the reader has used it.
      SecureWipe(*decoded);
      return p;
    }
    if (auto der = parseDER(*decoded); der.ok()) {
      der->notes.push_back({NoteKind::kBase64Decoded,
                            "Content is base64 without PEM headers; it was decoded as DER."});
      SecureWipe(*decoded);
      return der;
    }
    SecureWipe(*decoded);
  }
  return Error(
      "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12 (.pfx/.p12) "
      "certificates and unencrypted private keys");
}

}  // namespace olvanta::certs
