// Converted copies of a pooled certificate (its DER, its chain as PEM,
// PKCS#7 or PKCS#12, the chain with its key, the key alone) and the writer
// of new files that every save goes through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "certs/analysis/pool.h"
#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/keys/keys.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// What the save dialog needs to know about a target.
struct TargetDescription {
  std::string extension;  // with its leading dot: ".pem"
  std::string pattern;    // dialog filter patterns separated by ";"
  bool needsKey = false;
};

// The six targets: "pem-chain", "der", "p7b", "pfx", "pem-chain-key",
// "key-pem". Anything else: "Unknown conversion %q".
Result<TargetDescription> TargetInfo(std::string_view target);

// The bytes of the converted copy of the pooled certificate whose
// CertificateID is `id`. `password` is used by "pfx" only. The result may
// hold key material: callers wipe it once written.
Result<Bytes> Convert(const Set& set, std::string_view id, std::string_view target,
                      std::string_view password);

// PEM text of the certificates, each after a "# <display name>" line.
std::string encodeCertsPEM(const std::vector<CertPtr>& certificates);
// PEM text of the key as an unencrypted PKCS#8 "PRIVATE KEY" block.
Result<std::string> encodeKeyPEM(const PrivateKey& key);
// A certificates-only PKCS#7 SignedData (RFC 2315) in DER.
Result<Bytes> EncodePKCS7(const std::vector<CertPtr>& certificates);

// Creates `path` as a new file (exclusively, mode 0600), writes `data`,
// flushes it to stable storage and closes it. Refuses a path that names the
// same file as any of `sources` and any existing file; removes its own
// partial file when writing, flushing or closing fails.
Status WriteNew(const std::string& path, ByteView data, const std::vector<std::string>& sources);

}  // namespace olvanta::certs
