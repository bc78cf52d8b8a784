/*
 * Encrypts and decrypts whole buffers in CBC mode. A Cipher value indexes a row of names and sizes
 * and, at the same position, an OpenSSL algorithm fetched once per process. Encrypt and Decrypt
 * first check the key and IV sizes, then share one raw transform that has OpenSSL's padding
 * switched off: Encrypt pads before it, Decrypt checks and strips the padding after it. Plaintext
 * working buffers are SecretBytes, while ciphertext is returned as plain Bytes.
 */
#include "certs/crypto/cipher.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/params.h>

#include <cstdint>
#include <string>

#include "certs/crypto/internal.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {

const ErrorKind ErrEmptyEncryptedData{"empty encrypted data"};
const ErrorKind ErrNotBlockMultiple{"input is not a multiple of the block size"};
const ErrorKind ErrIncorrectPadding{"decryption error, incorrect padding"};
const ErrorKind ErrCipherNotSupported{"cipher not supported"};

namespace {

struct Spec {
  const char* name;       // for messages
  const char* fetchName;  // OpenSSL algorithm name
  std::size_t keySize;
  std::size_t blockSize;
  bool rc2;
};

// Rows must stand in the order of the Cipher enumerators, since spec() uses the enumerator's value
// as the index: kDesEde3Cbc is 3 and so finds the row with 24-byte keys and 8-byte blocks.
constexpr Spec kSpecs[] = {
    {"AES-128-CBC", "AES-128-CBC", 16, 16, false},
    {"AES-192-CBC", "AES-192-CBC", 24, 16, false},
    {"AES-256-CBC", "AES-256-CBC", 32, 16, false},
    {"DES-EDE3-CBC", "DES-EDE3-CBC", 24, 8, false},
    // Both RC2 variants use the variable-key RC2-CBC with the key length and
    // the effective key bits set explicitly.
    {"RC2-40-CBC", "RC2-CBC", 5, 8, true},
    {"RC2-128-CBC", "RC2-CBC", 16, 8, true},
};
constexpr std::size_t kCipherCount = sizeof kSpecs / sizeof kSpecs[0];

const Spec& spec(Cipher c) {
  return kSpecs[static_cast<std::size_t>(c)];
}

// Fetched once; an entry stays null when the algorithm is not available
// (RC2 without the legacy provider).
struct Fetched {
  CipherPtr ciphers[kCipherCount];
  Fetched() {
    for (std::size_t i = 0; i < kCipherCount; ++i) {
      ciphers[i].reset(EVP_CIPHER_fetch(LibCtx(), kSpecs[i].fetchName, nullptr));
    }
    // A failed fetch leaves entries in the thread's OpenSSL error queue. They are dropped here so
    // that they cannot be taken for the cause of a later failure.
    ERR_clear_error();
  }
};

const EVP_CIPHER* fetchedCipher(Cipher c) {
  static const Fetched f;
  return f.ciphers[static_cast<std::size_t>(c)].get();
}

Status checkSizes(const Spec& s, ByteView key, ByteView iv) {
  if (key.size() != s.keySize) return Error("The key length does not match the cipher");
  if (iv.size() != s.blockSize) return Error("The IV length does not match the cipher");
  return Ok();
}

// Runs the raw CBC transform (no padding) over whole blocks into `out`, which
// has in.size() bytes.
Status cbc(Cipher c, ByteView key, ByteView iv, ByteView in, std::uint8_t* out, bool encrypt) {
  const Spec& s = spec(c);
  const EVP_CIPHER* cipher = fetchedCipher(c);
  if (cipher == nullptr) {
    return Error(std::string("cipher ") + s.name + " is not supported", &ErrCipherNotSupported);
  }
  CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (ctx == nullptr) return OpenSslError("The cipher cannot be initialised");
  const int enc = encrypt ? 1 : 0;
  // This first call sets just the algorithm and the direction. Key and IV wait for the second
  // call, after the RC2 parameters.
  if (EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, enc, nullptr) != 1) {
    return OpenSslError("The cipher cannot be initialised");
  }
  if (s.rc2) {
    // Key length and effective key bits must be in place before the key is
    // set: the RC2 key schedule uses both.
    std::size_t keyLen = s.keySize;
    std::size_t keyBits = s.keySize * 8;
    // The parameters hold pointers to keyLen and keyBits, so both variables must outlive the
    // set_params call. RC2-40 passes 5 bytes and 40 bits.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &keyLen),
        OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1) {
      return OpenSslError("The cipher cannot be initialised");
    }
  }
  if (EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), enc, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return OpenSslError("The cipher cannot be initialised");
  }
  int outLen = 0;
  int finalLen = 0;
  // The casts to int hold because both callers cap the input at INT32_MAX bytes. With padding off,
  // the final call adds no bytes, so any total other than in.size() counts as a failure.
  if (EVP_CipherUpdate(ctx.get(), out, &outLen, in.data(), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out + outLen, &finalLen) != 1 ||
      static_cast<std::size_t>(outLen + finalLen) != in.size()) {
    return OpenSslError(encrypt ? "The encryption failed" : "The decryption failed");
  }
  return Ok();
}

}  // namespace

std::size_t CipherKeySize(Cipher cipher) {
  return spec(cipher).keySize;
}

std::size_t CipherBlockSize(Cipher cipher) {
  return spec(cipher).blockSize;
}

const char* CipherName(Cipher cipher) {
  return spec(cipher).name;
}

Result<Bytes> Encrypt(Cipher cipher, ByteView key, ByteView iv, ByteView plaintext) {
  const Spec& s = spec(cipher);
  OLV_RETURN_IF_ERROR(checkSizes(s, key, iv));
  // Leaves room for the longest padding, one full block, so that the padded length still fits the
  // int that cbc passes to OpenSSL.
  if (plaintext.size() > static_cast<std::size_t>(INT32_MAX) - s.blockSize) {
    return Error("The data is too large to encrypt");
  }
  // Ranges from 1 to the block size, never 0. With AES, 13 bytes get three bytes of 03, and 16
  // bytes get a whole extra block of sixteen 10 (hex) bytes.
  const std::size_t pad = s.blockSize - plaintext.size() % s.blockSize;
  SecretBytes padded;
  // Reserving the final size keeps the plaintext in one allocation instead of copying it to a
  // larger one as it grows.
  padded.raw().reserve(plaintext.size() + pad);
  Append(padded.raw(), plaintext);
  padded.raw().insert(padded.raw().end(), pad, static_cast<std::uint8_t>(pad));
  Bytes out(padded.size());
  OLV_RETURN_IF_ERROR(cbc(cipher, key, iv, padded.view(), out.data(), true));
  return out;
}

Result<SecretBytes> Decrypt(Cipher cipher, ByteView key, ByteView iv, ByteView ciphertext) {
  const Spec& s = spec(cipher);
  OLV_RETURN_IF_ERROR(checkSizes(s, key, iv));
  // Has to be tested separately: 0 is a multiple of the block size, and the padding check below
  // reads the byte at n - 1.
  if (ciphertext.empty()) return Error("empty encrypted data", &ErrEmptyEncryptedData);
  if (ciphertext.size() % s.blockSize != 0) {
    return Error("input is not a multiple of the block size", &ErrNotBlockMultiple);
  }
  if (ciphertext.size() > static_cast<std::size_t>(INT32_MAX)) {
    return Error("The data is too large to decrypt");
  }
  SecretBytes out{SecretBuffer(ciphertext.size())};
  OLV_RETURN_IF_ERROR(cbc(cipher, key, iv, ciphertext, out.data(), false));

  // RFC 5652 section 6.3. Every byte is looked at whatever the outcome.
  const std::size_t n = out.size();
  const std::uint8_t pad = out.data()[n - 1];
  // Uses | and & rather than || and && so that nothing is skipped depending on the decrypted
  // bytes. A block ending in 02 03 03 gives pad 3; i = 1 and 2 match, i = 3 finds 02 and sets bad,
  // and larger i are masked out by inPad. The index n - i stays in range because n is at least one
  // block.
  unsigned bad = (pad == 0) | (pad > s.blockSize);
  for (std::size_t i = 1; i <= s.blockSize; ++i) {
    const unsigned inPad = i <= pad;
    bad |= inPad & (out.data()[n - i] != pad);
  }
  if (bad != 0) return Error("decryption error, incorrect padding", &ErrIncorrectPadding);
  // Here pad is at most one block, so n - pad cannot underflow. A message that is all padding
  // becomes an empty result.
  out.raw().resize(n - pad);
  return out;
}

}  // namespace olvanta::crypto
