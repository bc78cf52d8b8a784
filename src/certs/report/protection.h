// How a PKCS#12 file that was read is protected, as the reports and the
// page show it: one short line, and a JSON object of its parts. Nothing of
// the password is known here, so nothing of it can be written.
#pragma once

#include <string>

#include "certs/json/json.h"
#include "certs/pkcs/pkcs12.h"

namespace olvanta::certs {

// The one line: the encryption, the MAC and the iteration counts joined by
// " · ", e.g. "AES-256 · SHA-256 MAC · 2048 iterations",
// "3DES key, RC2-40 certificates · SHA-1 MAC · 2048 iterations",
// "AES-256 · PBMAC1 HMAC-SHA-256 · 10000 iterations", "Not encrypted · no MAC".
// The encryption names the key's and the certificates' ciphers once when
// they agree; iteration counts that differ read "2048 to 10000 iterations".
std::string ProtectionSummary(const Pkcs12Protection& protection);

// The object
//   { "summary": ProtectionSummary,
//     "mac": { "scheme": "HMAC", "digest": "SHA-256", "iterations": 2048 }
//            ("scheme" "PBMAC1" adds "prf": "HMAC-SHA-256"; no MAC: { "scheme": "none" }),
//     "keyBags": [ encryption, ... ],
//     "certificates": encryption }
// where an encryption is { "scheme": "PBES2", "cipher": "AES-256-CBC",
// "prf": "HMAC-SHA-256", "iterations": 2048 }, { "scheme": "PKCS#12 PBE",
// "cipher": "3DES-CBC" | "RC2-40-CBC" | "RC2-128-CBC", "iterations": 2048 }
// or { "scheme": "none" }.
void WriteProtection(json::Writer& w, const Pkcs12Protection& protection);

}  // namespace olvanta::certs
