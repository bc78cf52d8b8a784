// The individual readers behind Parse. Exposed for the conversion code and
// for tests; everything else goes through Parse.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/read/parsed.h"

namespace olvanta::certs {

// Every PEM block of `data` (RFC 7468 framing) into a Parsed with format
// "PEM": certificate blocks ("CERTIFICATE", "X509 CERTIFICATE", "TRUSTED
// CERTIFICATE" without its trust data), unencrypted key blocks ("PRIVATE
// KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY", any of PKCS#8, PKCS#1 or SEC 1),
// PKCS#7 blocks ("PKCS7", "CERTIFICATE CHAIN"); encrypted keys, "EC
// PARAMETERS" and other labels are skipped, all but "EC PARAMETERS" with a
// note (one per distinct ignored label, after the key notes, in order of
// first occurrence).
// Errors: "A PEM certificate block cannot be parsed: %v", "A PEM private key
// block cannot be parsed: %v", "A PEM PKCS#7 block cannot be parsed: %v" for
// the first block that fails; when nothing usable was found, the notes
// joined by one space, or "No readable PEM certificate or private key blocks
// were found".
Result<Parsed> parsePEM(ByteView data);

// DER content: one or more concatenated certificates (format "DER"), else a
// PKCS#7 SignedData (format "PKCS#7"), else one private key (format "DER").
// Errors: "not DER".
Result<Parsed> parseDER(ByteView data);

// The certificates of a DER PKCS#7 SignedData (bytes after the ContentInfo
// are ignored), at least one, in their order. Nothing else is examined.
// Errors: the DER reader's or certificate parser's message; "not PKCS#7
// SignedData"; "The PKCS#7 file contains no certificates".
Result<std::vector<CertPtr>> parsePKCS7(ByteView data);

// A PKCS#12 file: the chain decoding (key and certificates, format
// "PKCS#12"), else the trust-store decoding (certificates with the note "This
// PKCS#12 file contains certificates only, without a private key.").
// Errors: ErrPasswordRequired / ErrPasswordIncorrect when the MAC does not
// verify (empty / non-empty password); "unsupported private key type %T"
// for a key that is not a signer; otherwise "The PKCS#12 file cannot be
// read: %v. Files with several private keys or unsupported encryption are
// not supported in v1.0" with the chain decoding's message, its "pkcs12: "
// prefix removed.
Result<Parsed> parsePKCS12(ByteView data, std::string_view password);

// The decoded bytes when `data` is bare Base64 (at least 64 Base64
// characters once TAB, LF, CR and SPACE are removed; standard alphabet;
// "=" padding required), else nullopt.
std::optional<Bytes> bareBase64(ByteView data);

}  // namespace olvanta::certs
