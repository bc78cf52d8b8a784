// The PKCS#12 (RFC 7292) decoder: a password-integrity PFX read into one
// private key with its certificates (chain decoding) or into a list of
// trusted certificates (trust-store decoding).
//
// What is accepted:
//   - strict DER throughout (definite, shortest lengths; minimal INTEGERs);
//     nothing may follow the PFX;
//   - the MAC: HMAC-SHA-1/-256/-512 keyed by RFC 7292 appendix B.2, or
//     PBMAC1 (RFC 9579) with PBKDF2 (PRF HMAC-SHA-1/-256/-512) and an
//     explicit key length of 20 to 64 octets; a file without MAC data only
//     with the empty password;
//   - authenticated-safe items of type data or encryptedData (version 0),
//     encrypted with the PKCS#12 PBE schemes 3DES, RC2-128 and RC2-40 or
//     with PBES2 (PBKDF2, AES-CBC);
//   - certificate bags holding one X.509 certificate, key bags and shrouded
//     key bags (PKCS#8).
//
// The password is UTF-8 text. It enters the appendix B.2 derivation as a
// BMPString with two zero bytes, and PBKDF2 as its UTF-8 bytes. An empty
// password whose appendix B.2 MAC does not verify is tried once more as a
// zero-length password (no terminator), which some writers use; when that
// verifies, it also decrypts. (A PBMAC1 MAC takes the UTF-8 form, the same
// both times, and is checked once.)
//
// The file is decoded once: the envelope, the MAC and the decryption of the
// authenticated-safe items serve both readings of the bags. All key
// derivations of one file share a budget of kMaxDerivationWork (pbe.h).
//
// Every message that the decoder forms begins with "pkcs12: "; messages of
// the DER, certificate and key parsers are passed up as they are.
#pragma once

#include <string_view>
#include <vector>

#include "certs/base/bytes.h"
#include "certs/base/error.h"
#include "certs/base/result.h"
#include "certs/keys/keys.h"
#include "certs/pkcs/pbe.h"
#include "certs/x509/certificate.h"

namespace olvanta::certs {

// The MAC does not verify with the password given: "pkcs12: decryption
// password incorrect".
extern const ErrorKind ErrDecryptionPasswordIncorrect;

// Chain decoding's result: the key (as ParsePkcs8PrivateKey gives it, so
// possibly of a kind that is not a signer), the certificate of the first
// certificate bag, and the certificates of the later bags in bag order.
struct Pkcs12Chain {
  KeyPtr key;
  CertPtr certificate;
  std::vector<CertPtr> caCertificates;
};

// Chain decoding: the authenticated safe holds 1 or 2 items; bags other
// than certificate and key bags are passed over.
// Errors (besides those of the common steps listed below):
//   "pkcs12: expected between 1 and 2 items in the authenticated safe, but
//    this file has %d", "pkcs12: expected exactly one key bag",
//   "pkcs12: certificate missing", "pkcs12: private key missing".
// Common errors, in the order of the steps that give them:
//   ErrPasswordNotEncodable ("pkcs12: string contains characters that
//    cannot be encoded in UCS-2");
//   "pkcs12: error reading P12 data: " + the DER reader's message;
//   "pkcs12: trailing data found";
//   ErrDecryptionPasswordIncorrect; "pkcs12: no MAC in data";
//   "pkcs12: MAC digest algorithm not supported: <oid>" and the other MAC
//    messages of VerifyPkcs12Mac;
//   "pkcs12: only data and encryptedData content types are supported in
//    authenticated safe"; "pkcs12: only version 0 of EncryptedData is
//    supported"; the messages of PbeDecrypt;
//   "pkcs12: iteration count %d is above the supported 2000000", "pkcs12:
//    the key derivation of this file needs more than %d iteration blocks in
//    total" (the MAC, the items and the key bags together);
//   "pkcs12: only X509 certificates are supported in cert bags";
//   "pkcs12: expected exactly one certificate in the certBag";
//   the certificate parser's and ParsePkcs8PrivateKey's messages.
Result<Pkcs12Chain> DecodePkcs12Chain(ByteView pfx, std::string_view password);

// Trust-store decoding: the authenticated safe holds exactly 1 item, and
// every bag is a certificate bag carrying the attribute
// 2.16.840.1.113894.746875.1.1. Returns the certificates in bag order (the
// list may be empty when the safe holds no bag).
// Errors (besides the common ones above):
//   "pkcs12: expected exactly 1 items in the authenticated safe, but this
//    file has %d", "pkcs12: expected only certificate bags",
//   "pkcs12: trust store contains a certificate that is not marked as
//    trusted".
Result<std::vector<CertPtr>> DecodePkcs12TrustStore(ByteView pfx, std::string_view password);

// What protects a PFX that was read: its MAC, the encryption of each key bag
// in bag order (kNone for a plain key bag) and that of the authenticated-safe
// item holding the first certificate bag (kNone when that item is plain data
// or there is no certificate). Nothing of the password.
struct Pkcs12Protection {
  MacScheme mac;
  std::vector<PbeScheme> keyBags;
  PbeScheme certificates;

  bool operator==(const Pkcs12Protection&) const = default;
};

// Both readings from one decoding of the file: each is exactly what
// DecodePkcs12Chain and DecodePkcs12TrustStore answer. `protection` is
// meaningful only when one of the readings succeeded (its key bags are those
// of the chain reading).
struct Pkcs12Reading {
  Result<Pkcs12Chain> chain;
  Result<std::vector<CertPtr>> trustStore;
  Pkcs12Protection protection;
};

Pkcs12Reading DecodePkcs12(ByteView pfx, std::string_view password);

}  // namespace olvanta::certs
