/*
 * Computes SHA digests in one call and SHAKE output incrementally, with algorithms that are
 * fetched on first use and then shared by all threads. The one-shot SHA functions go through one
 * helper that restarts a context kept per thread. A ShakeContext owns its context instead, because
 * the absorbed state must last between calls. OpenSSL failures go to Fatal, so callers get no
 * error to handle.
 */
#include "certs/crypto/digest.h"

#include <openssl/evp.h>

#include "certs/crypto/internal.h"
#include "certs/crypto/ossl.h"

namespace olvanta::crypto {
namespace internal {

// Names for EVP_MD_fetch; HashName gives the hyphenated forms. The empty string is reached only
// for a value outside the enumeration.
const char* MdName(Hash hash) {
  switch (hash) {
    case Hash::kSha1:
      return "SHA1";
    case Hash::kSha224:
      return "SHA224";
    case Hash::kSha256:
      return "SHA256";
    case Hash::kSha384:
      return "SHA384";
    case Hash::kSha512:
      return "SHA512";
  }
  return "";
}

namespace {

constexpr Hash kAllHashes[] = {Hash::kSha1, Hash::kSha224, Hash::kSha256, Hash::kSha384,
                               Hash::kSha512};

// Fetching is a lookup under a lock in the provider store; every digest is
// fetched once per process instead.
struct FetchedMds {
  // Indexed by the Hash value, kSha1 = 0 to kSha512 = 4. A new hash needs a larger array and an
  // entry in kAllHashes, or its lookup finds no digest.
  MdPtr sha[5];
  MdPtr shake128;
  MdPtr shake256;

  FetchedMds() {
    for (Hash h : kAllHashes) {
      MdPtr& md = sha[static_cast<int>(h)];
      md.reset(EVP_MD_fetch(LibCtx(), MdName(h), nullptr));
      if (md == nullptr) Fatal("cannot fetch a SHA digest");
    }
    shake128.reset(EVP_MD_fetch(LibCtx(), "SHAKE128", nullptr));
    shake256.reset(EVP_MD_fetch(LibCtx(), "SHAKE256", nullptr));
    if (shake128 == nullptr || shake256 == nullptr) Fatal("cannot fetch SHAKE");
  }
};

const FetchedMds& fetched() {
  static const FetchedMds mds;
  return mds;
}

}  // namespace

// The pointer is borrowed from the process-wide table; callers must not free it.
const EVP_MD* FetchedMd(Hash hash) {
  return fetched().sha[static_cast<int>(hash)].get();
}

const EVP_MD* FetchedShake(ShakeKind kind) {
  return kind == ShakeKind::k128 ? fetched().shake128.get() : fetched().shake256.get();
}

}  // namespace internal

namespace {

// One digest context per thread, re-initialised for every digest: saves an
// allocation per call on the hot path (certificate identifiers).
EVP_MD_CTX* threadMdCtx() {
  thread_local MdCtxPtr ctx(EVP_MD_CTX_new());
  if (ctx == nullptr) internal::Fatal("cannot allocate a digest context");
  return ctx.get();
}

// No output length is passed to OpenSSL, so `out` must have room for the full digest of `md`.
// Callers size it with HashSize or a fixed array. Init discards whatever the thread's previous
// digest left in the context.
void digestInto(const EVP_MD* md, ByteView data, std::uint8_t* out) {
  EVP_MD_CTX* ctx = threadMdCtx();
  if (EVP_DigestInit_ex2(ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx, out, nullptr) != 1) {
    internal::Fatal("digest computation failed");
  }
}

}  // namespace

std::string_view HashName(Hash hash) {
  switch (hash) {
    case Hash::kSha1:
      return "SHA-1";
    case Hash::kSha224:
      return "SHA-224";
    case Hash::kSha256:
      return "SHA-256";
    case Hash::kSha384:
      return "SHA-384";
    case Hash::kSha512:
      return "SHA-512";
  }
  return "";
}

Bytes Digest(Hash hash, ByteView data) {
  Bytes out(HashSize(hash));
  digestInto(internal::FetchedMd(hash), data, out.data());
  return out;
}

std::array<std::uint8_t, 20> Sha1(ByteView data) {
  // Left uninitialised because the digest overwrites all 20 bytes.
  std::array<std::uint8_t, 20> out;
  digestInto(internal::FetchedMd(Hash::kSha1), data, out.data());
  return out;
}

std::array<std::uint8_t, 32> Sha256(ByteView data) {
  std::array<std::uint8_t, 32> out;
  digestInto(internal::FetchedMd(Hash::kSha256), data, out.data());
  return out;
}

Bytes ShakeHash(ShakeKind kind, ByteView input, std::size_t outLen) {
  ShakeContext ctx(kind);
  ctx.Absorb(input);
  return ctx.Output(outLen);
}

ShakeContext::ShakeContext(ShakeKind kind) : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr ||
      EVP_DigestInit_ex2(ctx_.get(), internal::FetchedShake(kind), nullptr) != 1) {
    internal::Fatal("cannot start SHAKE");
  }
}

ShakeContext::ShakeContext(ShakeContext&&) noexcept = default;
ShakeContext& ShakeContext::operator=(ShakeContext&&) noexcept = default;
ShakeContext::~ShakeContext() = default;

void ShakeContext::Absorb(ByteView data) {
  // Absorbing nothing leaves the state unchanged, and an empty view may carry a null pointer that
  // need not reach OpenSSL.
  if (data.empty()) return;
  if (EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1) {
    internal::Fatal("SHAKE absorb failed");
  }
}

Bytes ShakeContext::Output(std::size_t outLen) const {
  Bytes out(outLen);
  // An empty vector may have no storage to point to, so a zero-length request ends before OpenSSL
  // is called.
  if (outLen == 0) return out;
  MdCtxPtr copy(EVP_MD_CTX_new());
  // Finalising the copy leaves ctx_ open for more input. Each call squeezes from the first byte
  // again: asking for 32 bytes and then 64 computes the first 32 twice.
  if (copy == nullptr || EVP_MD_CTX_copy_ex(copy.get(), ctx_.get()) != 1 ||
      EVP_DigestFinalXOF(copy.get(), out.data(), outLen) != 1) {
    internal::Fatal("SHAKE squeeze failed");
  }
  return out;
}

}  // namespace olvanta::crypto
