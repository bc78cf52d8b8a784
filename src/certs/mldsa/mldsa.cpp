// ML-DSA verification after FIPS 204 (August 2024). Algorithm numbers in the
// comments are those of FIPS 204.
//
// Arithmetic is over Z_q, q = 2^23 - 2^13 + 1, in signed 32-bit coefficients
// with Montgomery reduction (R = 2^32). The number-theoretic transform uses
// the 512th root of unity zeta = 1753; its table is computed at compile time.
// All polynomials live in fixed-size arrays on the stack; the matrix A is
// expanded one entry at a time and never stored whole.
#include "certs/mldsa/mldsa.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "certs/mldsa/shake.h"

namespace olvanta::crypto {
namespace {

constexpr std::int32_t kQ = 8380417;
constexpr int kN = 256;
constexpr int kD = 13;
constexpr std::size_t kSeedSize = 32;  // rho
constexpr std::size_t kTrSize = 64;
constexpr std::size_t kMuSize = 64;

using Poly = std::array<std::int32_t, kN>;

// ---------------------------------------------------------------------------
// Parameter sets (FIPS 204 section 4, Table 1) and the sizes derived from them
// (Table 2 and the encodings of section 7.2).

template <int K, int L, int Tau, int Lambda, std::int32_t Gamma1, std::int32_t Gamma2, int Beta,
          int Omega>
struct Params {
  static constexpr int kK = K;
  static constexpr int kL = L;
  static constexpr int kTau = Tau;
  static constexpr std::int32_t kGamma1 = Gamma1;
  static constexpr std::int32_t kGamma2 = Gamma2;
  static constexpr int kBeta = Beta;
  static constexpr int kOmega = Omega;

  // c~ is lambda/4 bytes long.
  static constexpr std::size_t kCTildeSize = Lambda / 4;
  // z is packed with bitlen(2*gamma1 - 1) bits per coefficient.
  static constexpr int kZBits = Gamma1 == (1 << 17) ? 18 : 20;
  // w1 coefficients lie in [0, (q-1)/(2*gamma2) - 1]: 44 or 16 values.
  static constexpr int kW1Bits = Gamma2 == (kQ - 1) / 88 ? 6 : 4;
  static constexpr std::size_t kZPolySize = kN * kZBits / 8;
  static constexpr std::size_t kT1PolySize = kN * 10 / 8;
  static constexpr std::size_t kW1PolySize = kN * kW1Bits / 8;
  static constexpr std::size_t kPublicKeySize = kSeedSize + K * kT1PolySize;
  static constexpr std::size_t kSignatureSize = kCTildeSize + L * kZPolySize + Omega + K;
};

using MlDsa44 = Params<4, 4, 39, 128, (1 << 17), (kQ - 1) / 88, 78, 80>;
using MlDsa65 = Params<6, 5, 49, 192, (1 << 19), (kQ - 1) / 32, 196, 55>;
using MlDsa87 = Params<8, 7, 60, 256, (1 << 19), (kQ - 1) / 32, 120, 75>;

static_assert(MlDsa44::kPublicKeySize == 1312 && MlDsa44::kSignatureSize == 2420);
static_assert(MlDsa65::kPublicKeySize == 1952 && MlDsa65::kSignatureSize == 3309);
static_assert(MlDsa87::kPublicKeySize == 2592 && MlDsa87::kSignatureSize == 4627);

// ---------------------------------------------------------------------------
// Modular arithmetic.

constexpr std::int64_t ModPow(std::int64_t base, std::int64_t exp) {
  std::int64_t result = 1;
  base %= kQ;
  while (exp > 0) {
    if (exp & 1) result = result * base % kQ;
    base = base * base % kQ;
    exp >>= 1;
  }
  return result;
}

// q^-1 mod 2^32 by Newton iteration (each step doubles the correct low bits).
constexpr std::uint32_t kQInv = [] {
  std::uint32_t x = static_cast<std::uint32_t>(kQ);  // correct to 3 bits, q being odd
  for (int i = 0; i < 5; ++i)
    x *= 2u - static_cast<std::uint32_t>(kQ) * x;
  return x;
}();
static_assert(static_cast<std::uint32_t>(kQ) * kQInv == 1u);

// R mod q with R = 2^32.
constexpr std::int64_t kMont = (std::int64_t{1} << 32) % kQ;

// For |a| < q * 2^31 returns a value congruent to a * 2^-32 mod q, in (-q, q).
constexpr std::int32_t MontReduce(std::int64_t a) {
  const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * kQInv);
  return static_cast<std::int32_t>((a - static_cast<std::int64_t>(t) * kQ) >> 32);
}

// For a < 2^31 - 2^22 returns a value congruent to a mod q, in [-6283009, 6283008].
constexpr std::int32_t Reduce32(std::int32_t a) {
  const std::int32_t t = (a + (1 << 22)) >> 23;
  return a - t * kQ;
}

// ---------------------------------------------------------------------------
// NTT (Algorithms 41 and 42).

constexpr int BitReverse8(int x) {
  int r = 0;
  for (int i = 0; i < 8; ++i)
    r |= ((x >> i) & 1) << (7 - i);
  return r;
}

constexpr std::int64_t kZeta = 1753;
static_assert(ModPow(kZeta, 256) == kQ - 1, "1753 is a primitive 512th root of unity mod q");

// zeta^BitRev8(m) mod q for m = 0..255, in Montgomery form (times R mod q).
constexpr std::array<std::int32_t, kN> kZetas = [] {
  std::array<std::int32_t, kN> z{};
  for (int m = 0; m < kN; ++m) {
    z[m] = static_cast<std::int32_t>(ModPow(kZeta, BitReverse8(m)) * kMont % kQ);
  }
  return z;
}();

// The final scaling of the inverse transform: multiplying by it with a
// Montgomery reduction multiplies by 256^-1 and also by R, which undoes the
// R^-1 left by the pointwise Montgomery products that precede the inverse.
constexpr std::int32_t kInvNttScale =
    static_cast<std::int32_t>(kMont * kMont % kQ * ModPow(256, kQ - 2) % kQ);

// In place; input |w| < q, output |w| < 9q, congruent to NTT(w).
void Ntt(Poly& w) {
  int m = 0;
  for (int len = 128; len >= 1; len >>= 1) {
    for (int start = 0; start < kN; start += 2 * len) {
      const std::int64_t z = kZetas[++m];
      for (int j = start; j < start + len; ++j) {
        const std::int32_t t = MontReduce(z * w[j + len]);
        w[j + len] = w[j] - t;
        w[j] = w[j] + t;
      }
    }
  }
}

// In place; input |w| < 2^31 - 2^22, output |w| < q, congruent to
// NTT^-1(w) * R. The input is reduced once to |w| < 0.75q; the sums then at
// most double per layer, so after the eight layers |w| < 192q < 2^31 and
// nothing overflows (the differences are formed in 64 bits).
void InvNtt(Poly& w) {
  for (int j = 0; j < kN; ++j)
    w[j] = Reduce32(w[j]);
  int m = kN;
  for (int len = 1; len < kN; len <<= 1) {
    for (int start = 0; start < kN; start += 2 * len) {
      const std::int64_t z = -static_cast<std::int64_t>(kZetas[--m]);
      for (int j = start; j < start + len; ++j) {
        const std::int32_t t = w[j];
        const std::int32_t u = w[j + len];
        w[j] = t + u;
        w[j + len] = MontReduce(z * (static_cast<std::int64_t>(t) - u));
      }
    }
  }
  for (int j = 0; j < kN; ++j)
    w[j] = MontReduce(static_cast<std::int64_t>(kInvNttScale) * w[j]);
}

// acc += a * b, coefficient-wise in the NTT domain, without reduction. With
// |a| < q and |b| < 9q each product is below 9q^2, so the sum of up to eight
// of them and one MulSub (below 81q^2) stays below 153q^2 < q * 2^31, the
// bound of MontReduce.
using WidePoly = std::array<std::int64_t, kN>;

void MulAcc(WidePoly& acc, const Poly& a, const Poly& b) {
  for (int j = 0; j < kN; ++j)
    acc[j] += static_cast<std::int64_t>(a[j]) * b[j];
}

// acc -= a * b, for |a|, |b| < 9q (products below 81q^2 < 2^53).
void MulSub(WidePoly& acc, const Poly& a, const Poly& b) {
  for (int j = 0; j < kN; ++j)
    acc[j] -= static_cast<std::int64_t>(a[j]) * b[j];
}

// ---------------------------------------------------------------------------
// Bit packing (Algorithms 16 to 19 with the little-endian bit order of
// BitsToBytes): coefficient i occupies bits i*Bits .. i*Bits+Bits-1.

// Reads 256 coefficients of Bits bits from in[0 .. 32*Bits) and stores f(raw) of each.
template <int Bits, class F>
void UnpackPoly(const std::uint8_t* in, Poly& out, F f) {
  constexpr std::uint64_t kMask = (std::uint64_t{1} << Bits) - 1;
  std::uint64_t acc = 0;
  int have = 0;
  for (int i = 0; i < kN; ++i) {
    while (have < Bits) {
      acc |= static_cast<std::uint64_t>(*in++) << have;
      have += 8;
    }
    out[i] = f(static_cast<std::uint32_t>(acc & kMask));
    acc >>= Bits;
    have -= Bits;
  }
}

// Writes 256 coefficients in [0, 2^Bits) to out[0 .. 32*Bits).
template <int Bits>
void PackPoly(const Poly& in, std::uint8_t* out) {
  std::uint64_t acc = 0;
  int have = 0;
  for (int i = 0; i < kN; ++i) {
    acc |= static_cast<std::uint64_t>(in[i]) << have;
    have += Bits;
    while (have >= 8) {
      *out++ = static_cast<std::uint8_t>(acc);
      acc >>= 8;
      have -= 8;
    }
  }
}

// HintBitUnpack (Algorithm 21) over the last omega + k bytes of a signature.
// Returns false for a non-canonical encoding: decreasing or repeated positions
// within a polynomial, decreasing end offsets, an offset above omega, or
// non-zero padding.
template <class P>
bool UnpackHints(const std::uint8_t* y, std::array<std::array<std::uint8_t, kN>, P::kK>& h) {
  for (auto& row : h)
    row.fill(0);
  int index = 0;
  for (int i = 0; i < P::kK; ++i) {
    const int end = y[P::kOmega + i];
    if (end < index || end > P::kOmega) return false;
    const int first = index;
    for (; index < end; ++index) {
      if (index > first && y[index - 1] >= y[index]) return false;
      h[i][y[index]] = 1;
    }
  }
  for (int i = index; i < P::kOmega; ++i) {
    if (y[i] != 0) return false;
  }
  return true;
}

// UseHint (Algorithm 40) with Decompose (Algorithm 36); r in [0, q).
template <class P>
std::int32_t UseHint(bool hint, std::int32_t r) {
  constexpr std::int32_t kAlpha = 2 * P::kGamma2;
  constexpr std::int32_t kM = (kQ - 1) / kAlpha;
  std::int32_t r0 = r % kAlpha;  // r0 = r mod+- alpha, in (-gamma2, gamma2]
  if (r0 > P::kGamma2) r0 -= kAlpha;
  std::int32_t r1;
  if (r - r0 == kQ - 1) {
    r1 = 0;
    r0 -= 1;
  } else {
    r1 = (r - r0) / kAlpha;
  }
  if (!hint) return r1;
  if (r0 > 0) return r1 + 1 == kM ? 0 : r1 + 1;
  return r1 == 0 ? kM - 1 : r1 - 1;
}

// ---------------------------------------------------------------------------
// Sampling from SHAKE output.

// Hashes `input` with `xof` and hands `consume` the first `length` output
// bytes; when `consume` reports that they were not enough, hashes again with
// twice the length (OpenSSL 3.0 squeezes only once). Returns false when
// OpenSSL fails.
template <std::size_t InlineSize, class F>
bool SqueezeUntilEnough(Shake& xof, ByteView input, F consume) {
  std::array<std::uint8_t, InlineSize> first;
  if (!xof.Hash({input}, first)) return false;
  if (consume(ByteView(first))) return true;
  std::vector<std::uint8_t> more;
  for (std::size_t length = 2 * InlineSize;; length *= 2) {
    more.resize(length);
    if (!xof.Hash({input}, more)) return false;
    if (consume(ByteView(more))) return true;
  }
}

// SHAKE-128 rate in bytes; five blocks give 280 candidates for the 256
// coefficients of RejNTTPoly, enough except with probability about 2^-90.
constexpr std::size_t kShake128Rate = 168;
constexpr std::size_t kShake256Rate = 136;

// RejNTTPoly (Algorithm 30) with CoeffFromThreeBytes (Algorithm 14): the
// matrix entry for the 34-byte seed rho || s || r, coefficients in [0, q).
bool RejNttPoly(Shake& g, const std::array<std::uint8_t, kSeedSize + 2>& seed, Poly& a) {
  return SqueezeUntilEnough<5 * kShake128Rate>(g, seed, [&a](ByteView s) {
    int j = 0;
    for (std::size_t pos = 0; pos + 3 <= s.size() && j < kN; pos += 3) {
      const std::uint32_t v = s[pos] | (static_cast<std::uint32_t>(s[pos + 1]) << 8) |
                              (static_cast<std::uint32_t>(s[pos + 2] & 0x7f) << 16);
      if (v < static_cast<std::uint32_t>(kQ)) a[j++] = static_cast<std::int32_t>(v);
    }
    return j == kN;
  });
}

// SampleInBall (Algorithm 29): the challenge polynomial with tau coefficients
// +-1 from the whole commitment hash c~.
template <class P>
bool SampleInBall(Shake& h, ByteView cTilde, Poly& c) {
  return SqueezeUntilEnough<kShake256Rate>(h, cTilde, [&c](ByteView s) {
    c.fill(0);
    std::uint64_t signs = 0;
    for (int i = 0; i < 8; ++i)
      signs |= static_cast<std::uint64_t>(s[i]) << (8 * i);
    std::size_t pos = 8;
    for (int i = kN - P::kTau; i < kN; ++i) {
      int j;
      do {
        if (pos >= s.size()) return false;
        j = s[pos++];
      } while (j > i);
      c[i] = c[j];
      c[j] = 1 - 2 * static_cast<std::int32_t>(signs & 1);
      signs >>= 1;
    }
    return true;
  });
}

// ---------------------------------------------------------------------------
// ML-DSA.Verify (Algorithm 3) and ML-DSA.Verify_internal (Algorithm 8).

template <class P>
bool Verify(ByteView publicKey, ByteView message, ByteView signature, ByteView context) {
  if (publicKey.size() != P::kPublicKeySize || signature.size() != P::kSignatureSize ||
      context.size() > 255) {
    return false;
  }
  // sigDecode (Algorithm 27). The hint and the bound on z are checked before
  // any hashing: both are cheap and reject most malformed signatures.
  const std::uint8_t* cTilde = signature.data();
  const std::uint8_t* zBytes = cTilde + P::kCTildeSize;
  const std::uint8_t* hintBytes = zBytes + P::kL * P::kZPolySize;
  std::array<std::array<std::uint8_t, kN>, P::kK> hints;
  if (!UnpackHints<P>(hintBytes, hints)) return false;

  std::array<Poly, P::kL> zHat;
  constexpr std::int32_t kZBound = P::kGamma1 - P::kBeta;
  for (int j = 0; j < P::kL; ++j) {
    bool inBounds = true;
    UnpackPoly<P::kZBits>(zBytes + j * P::kZPolySize, zHat[j], [&inBounds](std::uint32_t v) {
      const std::int32_t z = P::kGamma1 - static_cast<std::int32_t>(v);
      if (z >= kZBound || z <= -kZBound) inBounds = false;
      return z;
    });
    if (!inBounds) return false;  // ||z||_inf >= gamma1 - beta
    Ntt(zHat[j]);
  }

  Shake h(Shake::Variant::k256);
  Shake g(Shake::Variant::k128);

  // tr = H(pk, 64); mu = H(tr || M', 64) with M' = 0 || |ctx| || ctx || M.
  std::array<std::uint8_t, kTrSize> tr;
  std::array<std::uint8_t, kMuSize> mu;
  const std::array<std::uint8_t, 2> prefix = {0, static_cast<std::uint8_t>(context.size())};
  if (!h.Hash({publicKey}, tr)) return false;
  if (!h.Hash({tr, prefix, context, message}, mu)) return false;

  Poly cHat;
  if (!SampleInBall<P>(h, ByteView(cTilde, P::kCTildeSize), cHat)) return false;
  Ntt(cHat);

  // w'_approx = NTT^-1(A^ o NTT(z) - NTT(c) o NTT(t1 * 2^d)), one row at a
  // time, then UseHint and w1Encode (Algorithm 28).
  std::array<std::uint8_t, kSeedSize + 2> seed;
  std::memcpy(seed.data(), publicKey.data(), kSeedSize);
  const std::uint8_t* t1Bytes = publicKey.data() + kSeedSize;
  std::array<std::uint8_t, P::kK * P::kW1PolySize> w1Encoded;
  Poly a;
  Poly t1Hat;
  WidePoly wide;
  Poly w;
  for (int i = 0; i < P::kK; ++i) {
    wide.fill(0);
    for (int j = 0; j < P::kL; ++j) {
      seed[kSeedSize] = static_cast<std::uint8_t>(j);  // ExpandA (Algorithm 32): rho || s || r
      seed[kSeedSize + 1] = static_cast<std::uint8_t>(i);
      if (!RejNttPoly(g, seed, a)) return false;
      MulAcc(wide, a, zHat[j]);
    }
    UnpackPoly<10>(t1Bytes + i * P::kT1PolySize, t1Hat,
                   [](std::uint32_t v) { return static_cast<std::int32_t>(v << kD); });
    Ntt(t1Hat);
    MulSub(wide, cHat, t1Hat);
    // One Montgomery reduction per coefficient: w = wide * R^-1, |w| < q.
    for (int n = 0; n < kN; ++n)
      w[n] = MontReduce(wide[n]);
    InvNtt(w);
    for (int n = 0; n < kN; ++n) {
      const std::int32_t r = w[n] + ((w[n] >> 31) & kQ);  // into [0, q)
      w[n] = UseHint<P>(hints[i][n] != 0, r);
    }
    PackPoly<P::kW1Bits>(w, w1Encoded.data() + i * P::kW1PolySize);
  }

  // c~' = H(mu || w1Encode(w1'), lambda/4) must equal c~.
  std::array<std::uint8_t, P::kCTildeSize> cTildeCheck;
  if (!h.Hash({mu, w1Encoded}, cTildeCheck)) return false;
  return std::memcmp(cTildeCheck.data(), cTilde, P::kCTildeSize) == 0;
}

}  // namespace

std::size_t MlDsaPublicKeySize(MlDsaLevel level) {
  switch (level) {
    case MlDsaLevel::k44:
      return MlDsa44::kPublicKeySize;
    case MlDsaLevel::k65:
      return MlDsa65::kPublicKeySize;
    case MlDsaLevel::k87:
      return MlDsa87::kPublicKeySize;
  }
  return 0;
}

std::size_t MlDsaSignatureSize(MlDsaLevel level) {
  switch (level) {
    case MlDsaLevel::k44:
      return MlDsa44::kSignatureSize;
    case MlDsaLevel::k65:
      return MlDsa65::kSignatureSize;
    case MlDsaLevel::k87:
      return MlDsa87::kSignatureSize;
  }
  return 0;
}

bool MlDsaVerify(MlDsaLevel level, ByteView publicKey, ByteView message, ByteView signature,
                 ByteView context) {
  switch (level) {
    case MlDsaLevel::k44:
      return Verify<MlDsa44>(publicKey, message, signature, context);
    case MlDsaLevel::k65:
      return Verify<MlDsa65>(publicKey, message, signature, context);
    case MlDsaLevel::k87:
      return Verify<MlDsa87>(publicKey, message, signature, context);
  }
  return false;
}

}  // namespace olvanta::crypto
