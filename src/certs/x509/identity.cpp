/*
 * Renders SHA-256 digests and raw bytes as hex text; a certificate's digest is reused, while a key
 * is encoded and hashed on each call.
 */
#include "certs/x509/identity.h"

#include "certs/crypto/digest.h"

namespace olvanta::certs {

std::string CertificateID(const Certificate& cert) {
  return HexLower(cert.Sha256());
}

std::string KeyID(const PublicKey& key) {
  std::optional<Bytes> spki = EncodeSubjectPublicKeyInfo(key);
  if (!spki) return std::string();
  return HexLower(crypto::Sha256(*spki));
}

std::string Fingerprint(ByteView bytes) {
  return HexColon(bytes);
}

}  // namespace olvanta::certs
