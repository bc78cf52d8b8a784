// Password-based encryption and integrity shared by the PKCS#12 (RFC 7292)
// decoder and encoder: the two encodings of a password, AlgorithmIdentifier
// reading, the PKCS#12 PBE schemes of RFC 7292 appendix C, PBES2 (RFC 8018
// section 6.2) and the MAC of the PFX (RFC 7292 section 4 and appendix B,
// PBMAC1 of RFC 9579).
//
// Every message formed here begins with "pkcs12: ". Keys, IVs and passwords
// live in SecretBytes and are wiped when released.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "certs/base/bytes.h"
#include "certs/base/result.h"
#include "certs/crypto/cipher.h"
#include "certs/crypto/digest.h"
#include "certs/der/der.h"

namespace olvanta::certs {

// The password holds a character that the BMPString cannot carry:
// "pkcs12: string contains characters that cannot be encoded in UCS-2".
extern const ErrorKind ErrPasswordNotEncodable;

// The key-derivation work that one file may ask for, counted in derivation
// blocks: a derivation of `outLen` bytes with a hash of `hashLen` bytes over
// n iterations costs n * ceil(outLen / hashLen) (both PBKDF2 and the
// appendix B.2 derivation compute one hash chain per output block). Real
// exports use at most a few hundred thousand (Java's older defaults: 3DES
// keys and RC2 certificates at 50,000 iterations, the MAC at 100,000).
inline constexpr std::uint64_t kMaxDerivationWork = 3'000'000;

// The derivation work left for one file; every derivation of the reader
// spends from it before it runs.
class DerivationBudget {
 public:
  explicit DerivationBudget(std::uint64_t limit = kMaxDerivationWork) : left_(limit) {}
  // Takes the cost of one derivation. Errors: "pkcs12: the key derivation of
  // this file needs more than <limit> iteration blocks in total" (nothing is
  // taken then).
  Status Spend(std::uint64_t iterations, std::size_t outLen, std::size_t hashLen);
  std::uint64_t Left() const { return left_; }

 private:
  std::uint64_t left_;
};

// How one encryption of a PFX is made (nothing secret: the algorithm, the
// cipher, the PRF and the iteration count).
struct PbeScheme {
  enum class Kind {
    kNone,       // not encrypted (a data item, a plain key bag)
    kPkcs12Pbe,  // RFC 7292 appendix C; the derivation hash is SHA-1
    kPbes2,      // RFC 8018 section 6.2 with PBKDF2
  };
  Kind kind = Kind::kNone;
  crypto::Cipher cipher = crypto::Cipher::kAes256Cbc;
  crypto::Hash prf = crypto::Hash::kSha1;  // PBES2's PRF (HMAC-prf)
  std::uint64_t iterations = 0;

  bool operator==(const PbeScheme&) const = default;
};

// How the integrity of a PFX is protected.
struct MacScheme {
  enum class Kind {
    kNone,    // no MacData (opened with the empty password)
    kHmac,    // HMAC keyed by the appendix B.2 derivation
    kPbmac1,  // RFC 9579
  };
  Kind kind = Kind::kNone;
  crypto::Hash digest = crypto::Hash::kSha1;  // the HMAC's hash
  crypto::Hash prf = crypto::Hash::kSha1;     // PBMAC1's PBKDF2 PRF
  std::uint64_t iterations = 0;

  bool operator==(const MacScheme&) const = default;
};

// The two forms in which a PKCS#12 password enters the algorithms.
struct Pkcs12Password {
  // BMPString (RFC 7292 appendix B.1): one big-endian UCS-2 code unit per
  // character and two zero bytes; for the appendix B.2 derivation (the MAC
  // and the appendix C PBE schemes). Empty for the zero-length password
  // that some writers use instead of the empty BMPString.
  SecretBytes bmp;
  // The UTF-8 bytes without terminator; for PBKDF2 (PBES2 and PBMAC1).
  SecretBytes utf8;
};

// Encodes `password` (UTF-8 text; a byte that is not valid UTF-8 counts as
// U+FFFD) in both forms. The empty text gives bmp = 00 00 and empty utf8.
// Errors: ErrPasswordNotEncodable for a character at U+10000 or above.
Result<Pkcs12Password> EncodePkcs12Password(std::string_view password);

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER,
//                                    parameters ANY OPTIONAL }
// Views point into the reader's input.
struct AlgorithmIdentifier {
  ByteView oid;                        // OID contents
  std::optional<der::Element> params;  // absent when the SEQUENCE ends after the OID
};

// Reads one AlgorithmIdentifier SEQUENCE from `r` (nothing may follow the
// parameters inside it). Errors: the DER reader's message.
Result<AlgorithmIdentifier> ReadAlgorithmIdentifier(der::Reader& r);

// Decrypts `ciphertext` under the algorithm `alg` with `password`, for
// EncryptedData and shrouded key bags. Supported: pbeWithSHAAnd3-KeyTripleDES-
// CBC, pbeWithSHAAnd128BitRC2-CBC and pbeWithSHAAnd40BitRC2-CBC (key and IV
// by the appendix B.2 derivation with SHA-1, diversifiers 1 and 2), and
// PBES2 with PBKDF2 (PRF HMAC-SHA-1 when absent, -SHA-256, -SHA-512; the
// optional keyLength field is not consulted) and AES-128/192/256-CBC.
// Returns the plaintext without its padding.
// Errors (each "pkcs12: " + ...): "pbe algorithm <oid> is not supported",
// "pbes2 kdf algorithm <oid> is not supported", "pbes2 prf <oid> is not
// supported", "pbes2 algorithm <oid> is not supported", "only octet string
// salts are supported for pbes2/pbkdf2", "invalid IV length in PBES2
// encryption scheme (IV length %d does not match block size %d)",
// "iteration count must be at least 1", "empty encrypted data", "input is
// not a multiple of the block size", "decryption error, incorrect padding",
// "cipher <name> is not supported" (RC2 without OpenSSL's legacy provider);
// "pkcs12: iteration count %d is above the supported 2000000", the
// budget's error; malformed parameters give the DER reader's message without
// the prefix. Every derivation is first spent from `budget`. When `scheme`
// is given, it receives the scheme once the parameters have been read.
Result<SecretBytes> PbeDecrypt(const AlgorithmIdentifier& alg, const Pkcs12Password& password,
                               ByteView ciphertext, DerivationBudget& budget,
                               PbeScheme* scheme = nullptr);

// PBES2 settings of an encryption (the encoder chooses them).
struct Pbes2Params {
  crypto::Hash prf = crypto::Hash::kSha256;            // kSha1, kSha256 or kSha512
  crypto::Cipher cipher = crypto::Cipher::kAes256Cbc;  // an AES-CBC cipher
  std::uint64_t iterations = 2048;
  Bytes salt;
  Bytes iv;  // the cipher's block size
};

// The DER AlgorithmIdentifier of PBES2 with `params`: PBKDF2 with an OCTET
// STRING salt, the iteration count, no keyLength and the PRF with NULL
// parameters; the AES-CBC cipher with its IV.
Bytes EncodePbes2AlgorithmIdentifier(const Pbes2Params& params);

// Encrypts `plaintext` (padded per PKCS#7) with PBES2 under the UTF-8
// password. Errors: the cipher's and PBKDF2's messages.
Result<Bytes> Pbes2Encrypt(const Pbes2Params& params, ByteView utf8Password, ByteView plaintext);

// The DER AlgorithmIdentifier of pbeWithSHAAnd3-KeyTripleDES-CBC with
// pkcs-12PbeParams { salt, iterations }.
Bytes EncodePkcs12Pbe3DesAlgorithmIdentifier(ByteView salt, std::uint64_t iterations);

// Encrypts `plaintext` (padded per PKCS#7) with pbeWithSHAAnd3-KeyTripleDES-
// CBC: key and IV by the appendix B.2 derivation with SHA-1 (diversifiers 1
// and 2) from the BMPString password. Errors: the derivation's and the
// cipher's messages.
Result<Bytes> Pkcs12Pbe3DesEncrypt(ByteView bmpPassword, ByteView salt, std::uint64_t iterations,
                                   ByteView plaintext);

// MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING,
//                        iterations INTEGER DEFAULT 1 }
// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier,
//                           digest OCTET STRING }
// Views point into the PFX that was read.
struct MacData {
  AlgorithmIdentifier algorithm;
  ByteView digest;
  ByteView salt;
  int64_t iterations = 1;
};

// Reads MacData from `r`. Errors: the DER reader's message.
Result<MacData> ReadMacData(der::Reader& r);

// Checks `mac` over `authSafe` (the contents of the PFX's OCTET STRING) with
// the password form that the algorithm takes: for HMAC-SHA-1/-256/-512 the
// key is derived by appendix B.2 (diversifier 3, the digest's length) from
// `bmpPassword`; for PBMAC1 (RFC 9579) it is PBKDF2 of `utf8Password` with
// an explicit key length of 20 to 64 octets. The comparison is in constant
// time. Returns true when the MAC matches, false when it does not.
// Errors (each "pkcs12: " + ...): "MAC digest algorithm not supported:
// <oid>" (also for a PBMAC1 message authentication scheme other than
// hmacWithSHA1/256/512), "PBMAC1 kdf algorithm <oid> is not supported",
// "PBMAC1 prf <oid> is not supported", "only octet string salts are
// supported for PBMAC1", "PBMAC1 requires an explicit key length",
// "PBMAC1 key length %d is outside 20 to 64 octets", "iteration count must
// be at least 1", "pkcs12: iteration count %d is above the supported
// 2000000", the budget's error; malformed parameters give the DER reader's
// message. The derivation is first spent from `budget`. When `scheme` is
// given, it receives the MAC's scheme once the parameters have been read.
Result<bool> VerifyPkcs12Mac(const MacData& mac, ByteView bmpPassword, ByteView utf8Password,
                             ByteView authSafe, DerivationBudget& budget,
                             MacScheme* scheme = nullptr);

// The HMAC of RFC 7292 section 4 / appendix B: the key derived from
// `bmpPassword`, `salt` and `iterations` with diversifier 3 and `hash`, then
// HMAC-`hash` over `data`. Errors: the derivation's and HMAC's messages.
Result<Bytes> Pkcs12Hmac(crypto::Hash hash, ByteView bmpPassword, ByteView salt,
                         std::uint64_t iterations, ByteView data);

// Every message that the PKCS#12 code forms begins with this prefix.
inline constexpr std::string_view kPkcs12Prefix = "pkcs12: ";

// The kind of those messages, save the two that have kinds of their own
// (ErrDecryptionPasswordIncorrect, ErrPasswordNotEncodable). Messages of the
// certificate and key parsers, passed up as they are, are of other kinds.
extern const ErrorKind ErrPkcs12;

// An error of the PKCS#12 code: kPkcs12Prefix + `message`, of kind ErrPkcs12.
Error Pkcs12Error(std::string message);
// The same around a failure of the code below (DER reader, cryptography):
// kPkcs12Prefix + `context` + its message, of kind ErrPkcs12.
Error Pkcs12Error(const Error& cause, std::string_view context = "");

// What `err` says without the PKCS#12 code's prefix: for an error of kind
// ErrPkcs12 its message after kPkcs12Prefix, for any other its whole message.
// The view points into `err`.
std::string_view Pkcs12Reason(const Error& err);

// The dotted text of an OID for messages.
std::string OidText(ByteView oid);

}  // namespace olvanta::certs
