// Signature verifications per second for each scheme the certificate checks
// use, with keys generated through OpenSSL when the benchmark starts. "OneShot"
// builds the key from its raw values on every call (what a caller without a
// cached key pays); "Prepared" reuses one VerifyKey.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "certs/crypto/digest.h"
#include "certs/crypto/ossl.h"
#include "certs/crypto/verify.h"

namespace olvanta::crypto {
namespace {

// Times signature checks over one fixed message. The accessors keep their fixtures in static
// locals, so key generation and signing happen once, on first use, ahead of the timed loops, and
// later runs and threads share the results. A setup failure aborts the process through die(),
// while a signature that does not verify only marks its own benchmark as failed. The verification
// benchmarks leave the result unchecked inside the loop and repeat the call once afterwards to
// check it.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "verify_bench setup: %s: %s\n", what, TakeOpenSslErrors().c_str());
  std::abort();
}

// `b` is used for RSA only and stays empty for the other schemes. `signature` covers message(), so
// it verifies against no other input.
struct Signed {
  Bytes a, b;  // RSA n and e, the EC point, or the Ed25519 key
  Bytes signature;
};

const Bytes& message() {
  // About the size of a certificate's to-be-signed part.
  static const Bytes m = [] {
    Bytes b(1200);
    // The cast keeps the low eight bits: i = 2 gives 269, stored as 13.
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return b;
  }();
  return m;
}

// Gives the number as big-endian bytes without leading zeros: a 2048-bit modulus takes 256 bytes,
// an exponent of 65537 takes three.
Bytes bnParam(EVP_PKEY* key, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) die("get_bn_param");
  // Because `raw` was null, OpenSSL allocated the BIGNUM and the caller owns it; the smart pointer
  // frees it.
  BignumPtr bn(raw);
  Bytes out(BN_num_bytes(bn.get()));
  BN_bn2bin(bn.get(), out.data());
  return out;
}

// `md` is null for Ed25519, which does its own hashing; `pss` makes sense only with an RSA key.
Bytes sign(EVP_PKEY* key, const char* md, bool pss) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  // `pctx` belongs to `ctx` and must not be freed separately.
  if (EVP_DigestSignInit_ex(ctx.get(), &pctx, md, LibCtx(), nullptr, key, nullptr) != 1) {
    die("DigestSignInit");
  }
  // The padding mode has to be set first, since OpenSSL takes a salt length only in PSS mode. The
  // 32 must equal the salt length handed to VerifyRsaPss below.
  if (pss && (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1 ||
              EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) != 1)) {
    die("PSS parameters");
  }
  // The first call, without a buffer, only reports the largest possible size.
  std::size_t len = 0;
  if (EVP_DigestSign(ctx.get(), nullptr, &len, message().data(), message().size()) != 1) {
    die("DigestSign size");
  }
  Bytes sig(len);
  if (EVP_DigestSign(ctx.get(), sig.data(), &len, message().data(), message().size()) != 1) {
    die("DigestSign");
  }
  // ECDSA signatures are DER and vary in length: for P-256 the limit is 72 bytes, but many come
  // out at 70 or 71. Without the trim, stray zero bytes would follow the signature.
  sig.resize(len);
  return sig;
}

// Both signatures come from one key and are made on the first call, whichever is asked for. `psss`
// copies n and e from `pkcs1`, so it must be declared after it.
const Signed& rsa(bool pss) {
  // The function is variadic and reads the bit count as a size_t, hence the cast; a plain int
  // would be undefined behaviour.
  static PkeyPtr key(EVP_PKEY_Q_keygen(LibCtx(), nullptr, "RSA", static_cast<size_t>(2048)));
  if (key == nullptr) die("RSA keygen");
  static const Signed pkcs1{bnParam(key.get(), OSSL_PKEY_PARAM_RSA_N),
                            bnParam(key.get(), OSSL_PKEY_PARAM_RSA_E),
                            sign(key.get(), "SHA256", false)};
  static const Signed psss{pkcs1.a, pkcs1.b, sign(key.get(), "SHA256", true)};
  return pss ? psss : pkcs1;
}

Signed makeEc(const char* group, const char* md) {
  PkeyPtr key(EVP_PKEY_Q_keygen(LibCtx(), nullptr, "EC", group));
  if (key == nullptr) die("EC keygen");
  // Roomy enough for both curves: an uncompressed P-384 point takes 1 + 2 * 48 = 97 bytes, a P-256
  // point 65. The resize below cuts it to the real length.
  Bytes point(200);
  std::size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                      point.size(), &len) != 1) {
    die("EC public point");
  }
  point.resize(len);
  return Signed{point, {}, sign(key.get(), md, false)};
}

// The first call builds both curves. Any value other than kP256 gets the P-384 fixture, so a
// further curve needs its own branch here.
const Signed& ec(Curve curve) {
  static const Signed p256 = makeEc("P-256", "SHA256");
  static const Signed p384 = makeEc("P-384", "SHA384");
  return curve == Curve::kP256 ? p256 : p384;
}

const Signed& ed25519() {
  static const Signed s = [] {
    PkeyPtr key(EVP_PKEY_Q_keygen(LibCtx(), nullptr, "ED25519"));
    if (key == nullptr) die("Ed25519 keygen");
    Bytes pub(32);
    std::size_t len = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), pub.data(), &len) != 1) die("raw public key");
    return Signed{pub, {}, sign(key.get(), nullptr, false)};
  }();
  return s;
}

// Meant to be called after the timed loop, so the comparison adds nothing to the measurement.
void expectVerified(benchmark::State& state, VerifyResult r) {
  if (r != VerifyResult::kVerified) state.SkipWithError("signature did not verify");
}

void BM_Rsa2048Pkcs1_OneShot(benchmark::State& state) {
  const Signed& s = rsa(false);
  for (auto _ : state) {
    VerifyResult r = VerifyRsaPkcs1(s.a, s.b, Hash::kSha256, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, VerifyRsaPkcs1(s.a, s.b, Hash::kSha256, message(), s.signature));
}
BENCHMARK(BM_Rsa2048Pkcs1_OneShot);

void BM_Rsa2048Pkcs1_Prepared(benchmark::State& state) {
  const Signed& s = rsa(false);
  // Static, so that the threads of a run all use this one key and building it stays out of the
  // timing.
  static const VerifyKey key = *VerifyKey::FromRsa(s.a, s.b);
  for (auto _ : state) {
    VerifyResult r = key.VerifyRsaPkcs1(Hash::kSha256, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, key.VerifyRsaPkcs1(Hash::kSha256, message(), s.signature));
}
// Runs with 1, 2 and 4 threads; wall-clock time makes the rate show how throughput scales on a
// shared key.
BENCHMARK(BM_Rsa2048Pkcs1_Prepared)->ThreadRange(1, 4)->UseRealTime();

void BM_Rsa2048Pss_OneShot(benchmark::State& state) {
  const Signed& s = rsa(true);
  for (auto _ : state) {
    VerifyResult r =
        VerifyRsaPss(s.a, s.b, Hash::kSha256, Hash::kSha256, 32, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state,
                 VerifyRsaPss(s.a, s.b, Hash::kSha256, Hash::kSha256, 32, message(), s.signature));
}
BENCHMARK(BM_Rsa2048Pss_OneShot);

void BM_EcdsaP256_OneShot(benchmark::State& state) {
  const Signed& s = ec(Curve::kP256);
  for (auto _ : state) {
    VerifyResult r = VerifyEcdsa(Curve::kP256, s.a, Hash::kSha256, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, VerifyEcdsa(Curve::kP256, s.a, Hash::kSha256, message(), s.signature));
}
BENCHMARK(BM_EcdsaP256_OneShot);

void BM_EcdsaP256_Prepared(benchmark::State& state) {
  const Signed& s = ec(Curve::kP256);
  static const VerifyKey key = *VerifyKey::FromEc(Curve::kP256, s.a);
  for (auto _ : state) {
    VerifyResult r = key.VerifyEcdsa(Hash::kSha256, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, key.VerifyEcdsa(Hash::kSha256, message(), s.signature));
}
BENCHMARK(BM_EcdsaP256_Prepared)->ThreadRange(1, 4)->UseRealTime();

void BM_EcdsaP384_OneShot(benchmark::State& state) {
  const Signed& s = ec(Curve::kP384);
  // The hash must be the one makeEc signed with for this curve, SHA-384 here.
  for (auto _ : state) {
    VerifyResult r = VerifyEcdsa(Curve::kP384, s.a, Hash::kSha384, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, VerifyEcdsa(Curve::kP384, s.a, Hash::kSha384, message(), s.signature));
}
BENCHMARK(BM_EcdsaP384_OneShot);

void BM_Ed25519_OneShot(benchmark::State& state) {
  const Signed& s = ed25519();
  for (auto _ : state) {
    VerifyResult r = VerifyEd25519(s.a, message(), s.signature);
    benchmark::DoNotOptimize(r);
  }
  expectVerified(state, VerifyEd25519(s.a, message(), s.signature));
}
BENCHMARK(BM_Ed25519_OneShot);

// Building keys alone, the part that preparing once saves.
void BM_BuildKey_Rsa2048(benchmark::State& state) {
  const Signed& s = rsa(false);
  // The built key is a temporary, so destroying it is timed as well.
  for (auto _ : state)
    benchmark::DoNotOptimize(VerifyKey::FromRsa(s.a, s.b));
}
BENCHMARK(BM_BuildKey_Rsa2048);

void BM_BuildKey_P256(benchmark::State& state) {
  const Signed& s = ec(Curve::kP256);
  for (auto _ : state)
    benchmark::DoNotOptimize(VerifyKey::FromEc(Curve::kP256, s.a));
}
BENCHMARK(BM_BuildKey_P256);

// The certificate identifier: SHA-256 of a certificate-sized input.
void BM_Sha256_1500(benchmark::State& state) {
  const Bytes data(1500, 0x5a);
  for (auto _ : state)
    benchmark::DoNotOptimize(Sha256(data));
  // Each thread reports its own iterations, and the library adds them up.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1500);
}
BENCHMARK(BM_Sha256_1500)->ThreadRange(1, 4)->UseRealTime();

}  // namespace
}  // namespace olvanta::crypto
