// Loading certificate and key files in tests, by our PEM decoder and X.509
// reader (not through Parse, whose format detection is under test itself).
#pragma once

#include <string>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/x509/certificate.h"

namespace olvanta::testing {

// The DER of every "CERTIFICATE" or "X509 CERTIFICATE" block of a PEM file in
// file order, or the whole file when it holds no PEM text.
std::vector<Bytes> CertificateDers(const std::string& path);
// The one certificate of a PEM or DER file, parsed; a test failure and
// nullptr when the file holds none, several or one that does not parse.
certs::CertPtr LoadCertificate(const std::string& path);
// The DER of the first block whose label holds "PRIVATE KEY", or the whole
// file when there is none.
Bytes PrivateKeyDer(const std::string& path);

}  // namespace olvanta::testing
