// Identifiers of certificates and keys, and fingerprint text.
#pragma once

#include <string>

#include "certs/base/bytes.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// SHA-256 of the certificate's complete DER, as 64 lower-case hex digits.
std::string CertificateID(const Certificate& cert);

// SHA-256 of the key's SubjectPublicKeyInfo encoded anew
// (EncodeSubjectPublicKeyInfo), as 64 lower-case hex digits; the empty text
// for keys that have no such encoding (DSA, ML-DSA, unknown kinds).
std::string KeyID(const PublicKey& key);

// Each byte as two upper-case hex digits, joined by ":" ("00:0A:FF"); the
// empty text for no bytes.
std::string Fingerprint(ByteView bytes);

}  // namespace olvanta::certs
