// Block ciphers in CBC mode with PKCS#7 padding (RFC 5652 section 6.3), as
// used by PKCS#12 (RFC 7292) and PBES2 (RFC 8018): AES (FIPS 197),
// DES-EDE3 and RC2 (RFC 2268). The padding is added and checked here, not by
// OpenSSL, so that each failure has its own message. Safe to call from
// several threads at once.
#pragma once

#include <cstddef>

#include "certs/base/bytes.h"
#include "certs/base/error.h"
#include "certs/base/result.h"

namespace olvanta::crypto {

enum class Cipher {
  kAes128Cbc,
  kAes192Cbc,
  kAes256Cbc,
  kDesEde3Cbc,
  // RC2 with a 5-byte and a 16-byte key; the effective key bits (RFC 2268
  // section 2) equal the key bits (40 and 128), as PKCS#12 uses them.
  kRc2Cbc40,
  kRc2Cbc128,
};

// Key size in bytes: 16, 24, 32, 24, 5, 16.
std::size_t CipherKeySize(Cipher cipher);
// Block size in bytes, which is also the IV size: 16 for AES, 8 otherwise.
std::size_t CipherBlockSize(Cipher cipher);
// The name used in messages: "AES-128-CBC", "DES-EDE3-CBC", "RC2-40-CBC", ...
const char* CipherName(Cipher cipher);

// Error kinds of Decrypt, with these exact messages:
// "empty encrypted data".
extern const ErrorKind ErrEmptyEncryptedData;
// "input is not a multiple of the block size".
extern const ErrorKind ErrNotBlockMultiple;
// "decryption error, incorrect padding".
extern const ErrorKind ErrIncorrectPadding;
// "cipher <name> is not supported" (RC2 without OpenSSL's legacy provider).
extern const ErrorKind ErrCipherNotSupported;

// Encrypts `plaintext` (any length, also empty) after appending PKCS#7
// padding; the result is a whole number of blocks, at least one.
// Errors: ErrCipherNotSupported; "The key length does not match the cipher"
// and "The IV length does not match the cipher" (plain messages); an OpenSSL
// failure.
Result<Bytes> Encrypt(Cipher cipher, ByteView key, ByteView iv, ByteView plaintext);

// Decrypts `ciphertext` and removes its PKCS#7 padding (last byte n in 1 to
// the block size, and the last n bytes all equal to n).
// Errors, checked in this order: the key and IV length messages above;
// ErrEmptyEncryptedData; ErrNotBlockMultiple; ErrCipherNotSupported; an
// OpenSSL failure; ErrIncorrectPadding.
Result<SecretBytes> Decrypt(Cipher cipher, ByteView key, ByteView iv, ByteView ciphertext);

}  // namespace olvanta::crypto
