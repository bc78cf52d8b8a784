// Known-answer tests of the crypto module. Expected values are RFC/FIPS
// vectors quoted inline, or come from tests/testdata/crypto/vectors.txt,
// written by make_vectors.py with the openssl CLI, Python's hashlib and
// pyca/cryptography (see that script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "certs/crypto/cipher.h"
#include "certs/crypto/digest.h"
#include "certs/crypto/ec.h"
#include "certs/crypto/mac.h"
#include "certs/crypto/ossl.h"
#include "certs/crypto/random.h"
#include "certs/crypto/verify.h"
#include "test_support.h"

namespace olvanta::crypto {
namespace {

// A hex field; "-" is the empty one.
Bytes Hex(std::string_view hex) {
  // Fields are split at white space, so an empty value could not be written as an empty field; the
  // dash holds its place and keeps the later fields at their index.
  if (hex == "-") return {};
  return testing::Hex(hex);
}

// Takes a view, so digests, key material and plain byte vectors can all be compared as text, which
// also makes failures readable.
std::string ToHex(ByteView b) {
  return HexLower(b);
}

using Line = std::vector<std::string>;

// The lines of vectors.txt of one kind, the kind word removed.
std::vector<Line> Vectors(const std::string& kind) {
  // The file is read and split once, on the first call, and the map is then shared by all tests
  // that ask for vectors. It is const, so nothing a test does can change what the next one sees.
  static const std::multimap<std::string, Line> all = [] {
    std::multimap<std::string, Line> m;
    std::istringstream in(testing::ReadFileText(testing::TestData("crypto/vectors.txt")));
    std::string text;
    while (std::getline(in, text)) {
      // Blank lines and lines that start with # carry no vector.
      if (text.empty() || text[0] == '#') continue;
      std::istringstream fields(text);
      std::string k;
      // The first word selects the kind and is not stored in the line, so index 0 is the first
      // real field.
      fields >> k;
      Line line;
      for (std::string f; fields >> f;)
        line.push_back(f);
      m.emplace(k, std::move(line));
    }
    return m;
  }();
  std::vector<Line> out;
  // A multimap keeps equal keys in the order they were inserted, so vectors come back in file
  // order.
  for (auto [it, end] = all.equal_range(kind); it != end; ++it)
    out.push_back(it->second);
  // Without this check a misspelt kind or a missing section would give an empty loop, and the test
  // would pass without testing anything.
  EXPECT_FALSE(out.empty()) << "no vectors of kind " << kind;
  return out;
}

// Finds the value by comparing against HashName, so the vector file has to use exactly the names
// that the library reports.
Hash HashByName(const std::string& name) {
  for (Hash h : {Hash::kSha1, Hash::kSha224, Hash::kSha256, Hash::kSha384, Hash::kSha512}) {
    if (HashName(h) == name) return h;
  }
  ADD_FAILURE() << "unknown hash " << name;
  // Returned only after the failure has been recorded; the function needs some value to return.
  return Hash::kSha256;
}

// Same lookup as HashByName, over the ciphers. A cipher that is absent from this list cannot be
// used in the vector file.
Cipher CipherByName(const std::string& name) {
  for (Cipher c : {Cipher::kAes128Cbc, Cipher::kAes192Cbc, Cipher::kAes256Cbc, Cipher::kDesEde3Cbc,
                   Cipher::kRc2Cbc40, Cipher::kRc2Cbc128}) {
    if (name == CipherName(c)) return c;
  }
  ADD_FAILURE() << "unknown cipher " << name;
  return Cipher::kAes128Cbc;
}

// Same lookup for the curves, with P-256 as the value returned after a failure.
Curve CurveByName(const std::string& name) {
  for (Curve c : {Curve::kP224, Curve::kP256, Curve::kP384, Curve::kP521}) {
    if (name == CurveName(c)) return c;
  }
  ADD_FAILURE() << "unknown curve " << name;
  return Curve::kP256;
}

// The BMPString of an ASCII password with its two-byte terminator (RFC 7292 B.1).
Bytes Bmp(ByteView ascii) {
  // Puts a zero byte before each character: "ab" becomes 00 61 00 62 00 00. This is right only for
  // characters that fit in one byte, and an empty password still yields the two-byte terminator.
  Bytes out;
  for (std::uint8_t c : ascii) {
    out.push_back(0);
    out.push_back(c);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// --- Digests ----------------------------------------------------------------

TEST(Digest, FipsVectors) {
  // Long enough to span many hash blocks, unlike the one-block inputs beside it.
  const std::string million(1000000, 'a');
  struct Case {
    Hash hash;
    std::string input;
    const char* expected;
  };
  const Case cases[] = {
      // FIPS 180-4 examples ("abc") and the empty and million-'a' messages.
      {Hash::kSha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Hash::kSha224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {Hash::kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Hash::kSha384, "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
       "34c825a7"},
      {Hash::kSha512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
       "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {Hash::kSha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Hash::kSha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(HashName(c.hash)) + " of " + std::to_string(c.input.size()) +
                 " bytes");
    Bytes d = Digest(c.hash, AsBytes(c.input));
    // Ties HashSize to the real output, since other tests use it to choose key lengths.
    EXPECT_EQ(d.size(), HashSize(c.hash));
    EXPECT_EQ(ToHex(d), c.expected);
    // Sha1 and Sha256 are separate entry points with results of their own, so they are held to the
    // same expected values as Digest.
    if (c.hash == Hash::kSha1) {
      EXPECT_EQ(ToHex(Sha1(AsBytes(c.input))), c.expected);
    }
    if (c.hash == Hash::kSha256) {
      EXPECT_EQ(ToHex(Sha256(AsBytes(c.input))), c.expected);
    }
  }
}

// The per-thread digest context must not leak state between threads or calls.
TEST(Digest, ConcurrentCallsAgree) {
  // Eight inputs that differ in both letter and length, from 1000 to 1259 bytes, so a digest mixed
  // up between threads cannot match by chance.
  std::vector<std::string> inputs;
  for (int i = 0; i < 8; ++i)
    inputs.push_back(std::string(1000 + i * 37, static_cast<char>('a' + i)));
  // Computed on this thread before the others start, as the reference for a run without
  // concurrency.
  std::vector<std::string> expected;
  for (const auto& in : inputs)
    expected.push_back(ToHex(Sha256(AsBytes(in))));
  // One counter for each thread, so no lock is needed: a thread writes only to its own element,
  // and the vector is not resized while they run.
  std::vector<int> mismatches(inputs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < inputs.size(); ++t) {
    // t is captured by value because the loop goes on changing it; everything else is shared by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 500; ++round) {
        // Each thread starts at a different input and moves on every round: thread 3 in round 6
        // takes (3 + 6) % 8 = 1.
        const std::size_t i = (t + round) % inputs.size();
        if (ToHex(Sha256(AsBytes(inputs[i]))) != expected[i]) ++mismatches[t];
        // Switching to another algorithm between the SHA-256 calls would expose state left over in
        // the thread's context. A SHA-384 digest is 48 bytes, hence 96 hex digits.
        if (ToHex(Digest(Hash::kSha384, AsBytes(inputs[i]))).size() != 96) ++mismatches[t];
      }
    });
  }
  // The joins must come before the counters are read, and a std::thread that is destroyed while
  // still joinable ends the program.
  for (auto& th : threads)
    th.join();
  for (int m : mismatches)
    EXPECT_EQ(m, 0);
}

TEST(Shake, HashlibVectors) {
  for (const Line& v : Vectors("shake")) {
    // Fields are the strength, the input and the expected output; the length of the last also sets
    // how much output is requested.
    const ShakeKind kind = v[0] == "128" ? ShakeKind::k128 : ShakeKind::k256;
    const Bytes input = Hex(v[1]);
    const Bytes expected = Hex(v[2]);
    SCOPED_TRACE("SHAKE" + v[0] + " of " + std::to_string(input.size()) + " bytes");
    EXPECT_EQ(ShakeHash(kind, input, expected.size()), expected);

    // The same input absorbed in uneven pieces, read at two lengths, and
    // the state still usable for more input afterwards.
    ShakeContext ctx(kind);
    for (std::size_t pos = 0; pos < input.size();) {
      // Piece sizes follow the position: from 0 they are 1, 2, 4, then 1 again at position 7. The
      // size is at least 1, so the loop advances, and the minimum stops it from running past the
      // end.
      const std::size_t n = std::min<std::size_t>(input.size() - pos, 1 + pos % 7);
      ctx.Absorb(ByteView(input).subspan(pos, n));
      pos += n;
    }
    const Bytes shortOut = ctx.Output(expected.size() / 2);
    // In an extendable-output function a shorter output is the beginning of a longer one.
    EXPECT_EQ(shortOut, Bytes(expected.begin(), expected.begin() + expected.size() / 2));
    // Output does not use up the stream: the second call starts again at the first byte instead of
    // continuing after the short read.
    EXPECT_EQ(ctx.Output(expected.size()), expected);
    ctx.Absorb(AsBytes("more"));
    Bytes extended = input;
    Append(extended, AsBytes("more"));
    // Absorbing after two reads must give the same as hashing the joined input in one go, so
    // reading must leave the absorbing state unchanged.
    EXPECT_EQ(ctx.Output(40), ShakeHash(kind, extended, 40));
  }
}

// --- HMAC, PBKDF2, PKCS#12 KDF ---------------------------------------------

TEST(Hmac, Rfc4231AndRfc2202) {
  struct Case {
    Bytes key;
    std::string data;
    Hash hash;
    const char* expected;
  };
  const Bytes k1(20, 0x0b);
  // 131 bytes exceed both the 64-byte block of SHA-256 and the 128-byte block of SHA-512, so HMAC
  // has to hash the key first in either case.
  const Bytes k6(131, 0xaa);
  const Bytes jefe = ToBytes(AsBytes("Jefe"));
  const std::string big = "Test Using Larger Than Block-Size Key - Hash Key First";
  const Case cases[] = {
      // RFC 2202 test cases 1 and 2.
      {k1, "Hi There", Hash::kSha1, "b617318655057264e28bc0b6fb378c8ef146be00"},
      {jefe, "what do ya want for nothing?", Hash::kSha1,
       "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      // RFC 4231 test cases 1, 2 and 6 (key longer than the block).
      {k1, "Hi There", Hash::kSha224, "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
      {k1, "Hi There", Hash::kSha256,
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {jefe, "what do ya want for nothing?", Hash::kSha384,
       "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ec"
       "fab21649"},
      {jefe, "what do ya want for nothing?", Hash::kSha512,
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65"
       "f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {k6, big, Hash::kSha256, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {k6, big, Hash::kSha512,
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd221"
       "5d6a1e5295e64f73f63f0aec8b915a985d786598"},
      // Empty key and empty message (Python's hmac).
      {{}, "", Hash::kSha256, "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(HashName(c.hash)) + " key of " + std::to_string(c.key.size()));
    auto mac = Hmac(c.hash, c.key, AsBytes(c.data));
    // Fatal, because the value is read on the next line.
    ASSERT_TRUE(mac) << mac.error().Message();
    EXPECT_EQ(ToHex(*mac), c.expected);
  }
}

TEST(Pbkdf2, HashlibVectors) {
  for (const Line& v : Vectors("pbkdf2")) {
    SCOPED_TRACE(v[0] + " iterations " + v[3]);
    const Bytes expected = Hex(v[4]);
    // Fields are hash, password, salt, iterations and expected key. The expected length is passed
    // as the requested one, so outputs longer or shorter than one hash are covered as the vectors
    // provide them.
    auto key = Pbkdf2(HashByName(v[0]), Hex(v[1]), Hex(v[2]), std::stoull(v[3]), expected.size());
    ASSERT_TRUE(key) << key.error().Message();
    EXPECT_EQ(ToBytes(key->view()), expected);
  }
  // An iteration count of zero and an output length of zero are refused as errors, not treated as
  // one iteration or an empty key.
  EXPECT_FALSE(Pbkdf2(Hash::kSha256, AsBytes("pw"), AsBytes("salt"), 0, 16));
  EXPECT_FALSE(Pbkdf2(Hash::kSha256, AsBytes("pw"), AsBytes("salt"), 1, 0));
}

TEST(Pkcs12Kdf, Rfc7292AppendixB2) {
  for (const Line& v : Vectors("p12kdf")) {
    SCOPED_TRACE(v[0] + " password " + v[1] + " id " + v[4]);
    const Bytes expected = Hex(v[5]);
    // The password field is passed as it stands, without Bmp: this function takes bytes that are
    // already encoded. The id selects which kind of material is derived from the same inputs.
    auto key = Pkcs12Kdf(HashByName(v[0]), Hex(v[1]), Hex(v[2]), std::stoull(v[3]), std::stoi(v[4]),
                         expected.size());
    ASSERT_TRUE(key) << key.error().Message();
    EXPECT_EQ(ToBytes(key->view()), expected);
  }
}

// The result must equal an ordinary comparison: a different last byte or a different length is
// unequal, and two empty inputs are equal.
TEST(ConstantTimeEqual, Cases) {
  const Bytes a{1, 2, 3};
  EXPECT_TRUE(ConstantTimeEqual(a, Bytes{1, 2, 3}));
  EXPECT_TRUE(ConstantTimeEqual({}, {}));
  EXPECT_FALSE(ConstantTimeEqual(a, Bytes{1, 2, 4}));
  EXPECT_FALSE(ConstantTimeEqual(a, Bytes{1, 2}));
  EXPECT_FALSE(ConstantTimeEqual(a, {}));
}

// --- CBC ciphers ------------------------------------------------------------

TEST(Cipher, OpensslEncVectors) {
  // Fatal and ahead of the loop, so a missing provider gives one clear reason instead of an error
  // for each legacy vector.
  ASSERT_TRUE(LegacyProviderLoaded()) << "the RC2 and 3DES vectors need the legacy provider";
  for (const Line& v : Vectors("cipher")) {
    const Cipher c = CipherByName(v[0]);
    const Bytes key = Hex(v[1]), iv = Hex(v[2]), pt = Hex(v[3]), ct = Hex(v[4]);
    SCOPED_TRACE(v[0] + " plaintext of " + std::to_string(pt.size()));
    // Checks that the vectors and the size functions agree before the key and IV are used.
    EXPECT_EQ(key.size(), CipherKeySize(c));
    EXPECT_EQ(iv.size(), CipherBlockSize(c));
    auto enc = Encrypt(c, key, iv, pt);
    ASSERT_TRUE(enc) << enc.error().Message();
    // Encrypting must reproduce the stored ciphertext with its padding, and decrypting must return
    // the plaintext with the padding removed, so both directions are tied to the same external
    // value.
    EXPECT_EQ(ToHex(*enc), ToHex(ct));
    auto dec = Decrypt(c, key, iv, ct);
    ASSERT_TRUE(dec) << dec.error().Message();
    EXPECT_EQ(ToBytes(dec->view()), pt);
  }
}

TEST(Cipher, PublishedBlockVectors) {
  // NIST SP 800-38A F.2.1, first block of CBC-AES128.Encrypt: the padding
  // block follows it.
  auto aes =
      Encrypt(Cipher::kAes128Cbc, Hex("2b7e151628aed2a6abf7158809cf4f3c"),
              Hex("000102030405060708090a0b0c0d0e0f"), Hex("6bc1bee22e409f96e93d7e117393172a"));
  ASSERT_TRUE(aes);
  // PKCS#7 padding is added even to a full block: 16 bytes of plaintext become 32 bytes of
  // ciphertext, and only the first 16 are the published value.
  ASSERT_EQ(aes->size(), 32u);
  EXPECT_EQ(ToHex(ByteView(*aes).first(16)), "7649abac8119b246cee98e9b12e9197d");
  // RFC 2268 section 5, 16-byte key with 128 effective bits; with a zero IV
  // the first CBC block is the ECB block.
  auto rc2 = Encrypt(Cipher::kRc2Cbc128, Hex("88bca90e90875a7f0f79c384627bafb2"),
                     Hex("0000000000000000"), Hex("0000000000000000"));
  ASSERT_TRUE(rc2) << rc2.error().Message();
  // Only the first 8 bytes are compared, because the second block is the encryption of the
  // padding.
  EXPECT_EQ(ToHex(ByteView(*rc2).first(8)), "2269552ab0f85ca6");
}

// The ciphertext whose decryption is exactly `plain` (whole blocks): the
// encryption of `plain` without its final padding block.
Bytes CiphertextOf(Cipher c, ByteView key, ByteView iv, ByteView plain) {
  // In CBC a block depends only on the blocks before it, so dropping the last one leaves the
  // others valid. Decrypt then takes the end of plain itself as padding, which lets a test choose
  // any padding bytes it wants.
  auto enc = Encrypt(c, key, iv, plain);
  EXPECT_TRUE(enc);
  Bytes ct = *enc;
  ct.resize(plain.size());
  return ct;
}

TEST(Cipher, PaddingAndLengthErrors) {
  const Bytes key16(16, 0x11), key24(24, 0x22), iv16(16, 0x33), iv8(8, 0x44);
  // Fills the block with 0x41 and writes the tail over its end: {03, 02, 03} with size 16 gives
  // thirteen 41 bytes followed by 03 02 03.
  auto block = [](std::initializer_list<std::uint8_t> tail, std::size_t size) {
    Bytes b(size, 0x41);
    std::copy(tail.begin(), tail.end(), b.end() - tail.size());
    return b;
  };
  struct Case {
    const char* name;
    Cipher cipher;
    Bytes ciphertext;
    // Points at the library's error constants, so the test can check the kind of the error as well
    // as its text.
    const ErrorKind* kind;  // nullptr: decrypts
    const char* message;
  };
  // Sixteen bytes of 0x10 are one complete padding block, so this valid ciphertext decrypts to
  // nothing.
  const Bytes validFull = CiphertextOf(Cipher::kAes128Cbc, key16, iv16, Bytes(16, 0x10));
  // The limit for a padding byte is the block size: 0x11 is 17 and too large for AES, and 9 is too
  // large for the 8-byte block of 3DES though AES would allow it. Zero is invalid as well, and in
  // 03 02 03 the last byte claims three equal bytes that are not there.
  const Case cases[] = {
      {"empty", Cipher::kAes128Cbc, {}, &ErrEmptyEncryptedData, "empty encrypted data"},
      {"15 bytes", Cipher::kAes128Cbc, Bytes(15, 1), &ErrNotBlockMultiple,
       "input is not a multiple of the block size"},
      {"12 bytes 3DES", Cipher::kDesEde3Cbc, Bytes(12, 1), &ErrNotBlockMultiple,
       "input is not a multiple of the block size"},
      {"pad byte 0", Cipher::kAes128Cbc,
       CiphertextOf(Cipher::kAes128Cbc, key16, iv16, block({0x00}, 16)), &ErrIncorrectPadding,
       "decryption error, incorrect padding"},
      {"pad byte above block", Cipher::kAes128Cbc,
       CiphertextOf(Cipher::kAes128Cbc, key16, iv16, block({0x11}, 32)), &ErrIncorrectPadding,
       "decryption error, incorrect padding"},
      {"pad bytes differ", Cipher::kAes128Cbc,
       CiphertextOf(Cipher::kAes128Cbc, key16, iv16, block({0x03, 0x02, 0x03}, 16)),
       &ErrIncorrectPadding, "decryption error, incorrect padding"},
      {"3DES pad 9", Cipher::kDesEde3Cbc,
       CiphertextOf(Cipher::kDesEde3Cbc, key24, iv8, block({0x09}, 16)), &ErrIncorrectPadding,
       "decryption error, incorrect padding"},
      {"full padding block", Cipher::kAes128Cbc, validFull, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table uses just two ciphers, so anything other than AES-128 takes the 3DES key and IV.
    const Bytes& key = c.cipher == Cipher::kAes128Cbc ? key16 : key24;
    const Bytes& iv = c.cipher == Cipher::kAes128Cbc ? iv16 : iv8;
    auto r = Decrypt(c.cipher, key, iv, c.ciphertext);
    if (c.kind == nullptr) {
      ASSERT_TRUE(r) << r.error().Message();
      // Success with empty plaintext is distinct from the error for empty ciphertext in the first
      // row.
      EXPECT_TRUE(r->empty());
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().Is(*c.kind));
    EXPECT_EQ(r.error().Message(), c.message);
  }
  // Wrong key and IV sizes are refused before anything else.
  EXPECT_EQ(Decrypt(Cipher::kAes256Cbc, key16, iv16, {}).error().Message(),
            "The key length does not match the cipher");
  // An empty plaintext is valid input for encryption, so only the 16-byte IV, where 3DES needs 8,
  // can cause the error. In the check above, an empty ciphertext has its own error, which would
  // show if the key length were tested later.
  EXPECT_EQ(Encrypt(Cipher::kDesEde3Cbc, key24, iv16, {}).error().Message(),
            "The IV length does not match the cipher");
}

// Without the legacy provider RC2 is "not supported" and everything else still
// works. Runs in a fresh process whose provider search path is empty; the
// exit code is 0 when all holds.
int rc2WithoutLegacyProvider() {
  // Has to run before the first call into the crypto module, because the search path matters only
  // when the provider is loaded. The last argument replaces a value that is already set.
  setenv("OPENSSL_MODULES", "/nonexistent-olvanta", 1);
  const Bytes key5(5, 1), key16(16, 1), iv8(8, 2), iv16(16, 2);
  // The key, the IV and the 8-byte ciphertext have valid sizes, so the refusal can come only from
  // the missing cipher and not from a length check.
  auto rc2 = Decrypt(Cipher::kRc2Cbc40, key5, iv8, Bytes(8, 0));
  const bool rc2Refused = !rc2 && rc2.error().Is(ErrCipherNotSupported) &&
                          rc2.error().Message().find("not supported") != std::string::npos;
  auto enc = Encrypt(Cipher::kRc2Cbc128, key16, iv8, Bytes(3, 0));
  auto aes = Encrypt(Cipher::kAes128Cbc, key16, iv16, Bytes(3, 0));
  // A provider that failed to load must not disturb the default algorithms: AES has to make a
  // round trip and SHA-256 of "x" must start with 2d. The last term confirms that the legacy
  // provider really is absent.
  const bool othersWork = aes.ok() && Decrypt(Cipher::kAes128Cbc, key16, iv16, *aes).ok() &&
                          Sha256(AsBytes("x"))[0] == 0x2d && !LegacyProviderLoaded();
  // Folds the results into one exit code, since only that crosses the process boundary; encryption
  // with RC2 must fail as well as decryption.
  return rc2Refused && !enc.ok() && othersWork ? 0 : 1;
}

TEST(CipherDeathTest, Rc2WithoutLegacyProvider) {
  // The threadsafe style starts the test binary anew for the child. A plain fork would inherit a
  // legacy provider already loaded by another test, and the new search path would then have no
  // effect.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit turns the returned value into the status of the child, which must be 0; the empty
  // pattern puts no condition on its error output.
  EXPECT_EXIT(std::exit(rc2WithoutLegacyProvider()), ::testing::ExitedWithCode(0), "");
}

// --- PKCS#12 fields from `openssl pkcs12 -export` ------------------------------

TEST(Pkcs12Files, MacAndEncryptionAgreeWithOpenssl) {
  ASSERT_TRUE(LegacyProviderLoaded());
  for (const Line& v : Vectors("mac")) {
    SCOPED_TRACE("MAC " + v[0]);
    const Hash hash = HashByName(v[0]);
    // The stored password is plain ASCII, so Bmp encodes it first. The key is as long as the hash,
    // and a wrong encoding, salt or count would show up as a different MAC.
    auto macKey =
        Pkcs12Kdf(hash, Bmp(Hex(v[1])), Hex(v[2]), std::stoull(v[3]), kPkcs12MacId, HashSize(hash));
    ASSERT_TRUE(macKey);
    auto mac = Hmac(hash, macKey->view(), Hex(v[4]));
    ASSERT_TRUE(mac);
    EXPECT_TRUE(ConstantTimeEqual(*mac, Hex(v[5])));
  }
  // In "exact" mode the whole plaintext must match; in any other mode it is enough that the
  // expected bytes occur somewhere in it, which suits a large decrypted structure with one known
  // part.
  auto check = [](const SecretBytes& plain, const std::string& mode, const Bytes& expected) {
    if (mode == "exact") {
      EXPECT_EQ(ToHex(plain.view()), ToHex(expected));
    } else {
      EXPECT_NE(ToHex(plain.view()).find(ToHex(expected)), std::string::npos);
    }
  };
  for (const Line& v : Vectors("pbe")) {
    SCOPED_TRACE("PBE " + v[0]);
    const Cipher c = CipherByName(v[0]);
    const Bytes password = Bmp(Hex(v[1])), salt = Hex(v[2]);
    const std::uint64_t iterations = std::stoull(v[3]);
    // Key and IV come from the same password, salt and count; only the id separates them, so
    // swapping the two ids would break the decryption.
    auto key = Pkcs12Kdf(Hash::kSha1, password, salt, iterations, kPkcs12KeyId, CipherKeySize(c));
    auto iv = Pkcs12Kdf(Hash::kSha1, password, salt, iterations, kPkcs12IvId, CipherBlockSize(c));
    ASSERT_TRUE(key && iv);
    auto plain = Decrypt(c, key->view(), iv->view(), Hex(v[4]));
    ASSERT_TRUE(plain) << plain.error().Message();
    check(*plain, v[5], Hex(v[6]));
  }
  for (const Line& v : Vectors("pbes2")) {
    SCOPED_TRACE("PBES2 " + v[0] + " " + v[1]);
    const Cipher c = CipherByName(v[0]);
    // Unlike the scheme above, the password goes in as raw bytes without Bmp, and the IV is read
    // from the vector instead of being derived.
    auto key = Pbkdf2(HashByName(v[1]), Hex(v[2]), Hex(v[3]), std::stoull(v[4]), CipherKeySize(c));
    ASSERT_TRUE(key);
    auto plain = Decrypt(c, key->view(), Hex(v[5]), Hex(v[6]));
    ASSERT_TRUE(plain) << plain.error().Message();
    check(*plain, v[7], Hex(v[8]));
  }
}

// --- Random -----------------------------------------------------------------

TEST(Random, Sizes) {
  // Asking for nothing is a success with an empty result, not an error.
  auto none = RandomBytes(0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto a = RandomBytes(32);
  auto b = RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  // Two 32-byte draws are equal with a probability of 2^-256, so a match means that the generator
  // repeats itself.
  EXPECT_NE(*a, *b);
  auto big = RandomBytes(1 << 20);  // more than one getrandom call may deliver
  ASSERT_TRUE(big);
  // A short read that was not continued would return fewer than the 1048576 bytes requested.
  EXPECT_EQ(big->size(), 1u << 20);
}

// --- EC helpers -------------------------------------------------------------

TEST(Curves, Sizes) {
  struct Case {
    Curve curve;
    std::size_t bytes;
    int bits;
  };
  // P-521 is the case to watch: its size is not a multiple of 8, so 521 bits round up to 66 bytes
  // while the bit count stays 521.
  for (Case c : {Case{Curve::kP224, 28, 224}, Case{Curve::kP256, 32, 256},
                 Case{Curve::kP384, 48, 384}, Case{Curve::kP521, 66, 521}}) {
    EXPECT_EQ(CurveOrderBytes(c.curve), c.bytes);
    EXPECT_EQ(CurveFieldBytes(c.curve), c.bytes);
    EXPECT_EQ(CurveFieldBits(c.curve), c.bits);
    // An uncompressed point is a lead byte and two coordinates: 1 + 2 * 32 = 65 bytes for P-256
    // and 133 for P-521.
    EXPECT_EQ(CurvePointBytes(c.curve), 1 + 2 * c.bytes);
  }
}

TEST(Curves, PublicFromPrivateMatchesCryptography) {
  for (const Line& v : Vectors("ec")) {
    SCOPED_TRACE(v[0] + " d=" + v[1]);
    const Curve curve = CurveByName(v[0]);
    // Fields are the curve, the private scalar and the expected public point.
    auto pub = EcPublicFromPrivate(curve, Hex(v[1]));
    ASSERT_TRUE(pub) << pub.error().Message();
    EXPECT_EQ(ToHex(*pub), v[2]);
    EXPECT_TRUE(EcPointOnCurve(curve, *pub));
    Bytes tampered = *pub;
    // Flipping the lowest bit of Y leaves the length and the lead byte intact, so only a check of
    // the coordinates themselves can refuse the point.
    tampered.back() ^= 1;
    EXPECT_FALSE(EcPointOnCurve(curve, tampered));
    // The key constructor must apply the same check as EcPointOnCurve, so that no key object
    // exists for a point off the curve.
    EXPECT_FALSE(VerifyKey::FromEc(curve, tampered));
    EXPECT_TRUE(VerifyKey::FromEc(curve, *pub));
  }
}

TEST(Curves, ScalarRange) {
  for (const Line& v : Vectors("ecorder")) {
    SCOPED_TRACE(v[0]);
    const Curve curve = CurveByName(v[0]);
    // The group order. Valid private scalars run from 1 to n - 1, and the cases below stand on
    // both sides of each limit.
    const Bytes n = Hex(v[1]);
    Bytes nMinus1 = n, nPlus1 = n;
    nMinus1.back() -= 1;  // the orders end in an odd byte: no borrow or carry
    nPlus1.back() += 1;
    Bytes one(n.size(), 0);
    one.back() = 1;
    Bytes paddedOne(n.size() + 3, 0);  // leading zero bytes do not matter
    paddedOne.back() = 1;
    EXPECT_TRUE(EcScalarInRange(curve, one));
    EXPECT_TRUE(EcScalarInRange(curve, paddedOne));
    EXPECT_TRUE(EcScalarInRange(curve, nMinus1));
    // Zero is refused at full length and as an empty string, which has no digits and so counts as
    // no valid scalar.
    EXPECT_FALSE(EcScalarInRange(curve, Bytes(n.size(), 0)));
    EXPECT_FALSE(EcScalarInRange(curve, {}));
    EXPECT_FALSE(EcScalarInRange(curve, n));
    EXPECT_FALSE(EcScalarInRange(curve, nPlus1));
    // As long as the order but larger than it, so a check of the length alone would let it
    // through.
    EXPECT_FALSE(EcScalarInRange(curve, Bytes(n.size(), 0xff)));
    // Deriving a public key has to enforce the same range, not leave it to the caller.
    EXPECT_FALSE(EcPublicFromPrivate(curve, n));
  }
}

TEST(Curves, MalformedPoints) {
  // The scalar 1 gives the base point in uncompressed form: the lead byte 04, then 32 bytes of X
  // and 32 of Y.
  const Bytes g = *EcPublicFromPrivate(Curve::kP256, Hex("01"));
  Bytes compressed(g.begin(), g.begin() + 33);
  // The lead byte carries the parity of Y, which makes this a correct compressed encoding of a
  // real point. It is refused for its form alone.
  compressed[0] = 0x02 | (g.back() & 1);
  Bytes hybrid = g;
  // The hybrid form also keeps both coordinates and the right parity, so again only the lead byte
  // gives a reason to refuse it.
  hybrid[0] = 0x06 | (g.back() & 1);
  // x = p: not a field element.
  Bytes xIsP = Hex("04ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
  // Takes Y from the base point; offset 33 skips the lead byte and the 32 bytes of X.
  Append(xIsP, ByteView(g).subspan(33));
  // Besides the forms above, the list holds an empty input, a lone zero byte and a point that is
  // one byte short.
  const Bytes cases[] = {{}, Bytes{0x00}, compressed, hybrid, xIsP, Bytes(g.begin(), g.end() - 1)};
  for (const Bytes& p : cases) {
    SCOPED_TRACE(ToHex(p));
    EXPECT_FALSE(EcPointOnCurve(Curve::kP256, p));
    auto key = VerifyKey::FromEc(Curve::kP256, p);
    ASSERT_FALSE(key);
    // The specific kind matters, since callers can then tell a key that cannot be used from a
    // signature that does not match.
    EXPECT_TRUE(key.error().Is(ErrUnusableKey));
  }
  // A P-256 point is not a P-384 point.
  EXPECT_FALSE(EcPointOnCurve(Curve::kP384, g));
}

// RFC 8032 section 7.1, tests 1 and 2.
struct Ed25519Vector {
  // The fields are hex text and go through Hex, where a dash stands for the empty message of the
  // first vector.
  const char* seed;
  const char* publicKey;
  const char* message;
  const char* signature;
};
// Also supplies the public key for the test of mismatched schemes at the end.
const Ed25519Vector kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "-",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9"
     "b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f1"
     "1d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

TEST(Ed25519, Rfc8032) {
  for (const Ed25519Vector& v : kRfc8032) {
    SCOPED_TRACE(v.publicKey);
    auto pub = Ed25519PublicFromSeed(Hex(v.seed));
    ASSERT_TRUE(pub);
    EXPECT_EQ(ToHex(*pub), v.publicKey);
    const Bytes msg = Hex(v.message), sig = Hex(v.signature);
    EXPECT_EQ(VerifyEd25519(*pub, msg, sig), VerifyResult::kVerified);
    // A single zero byte added to the message must break the signature, including for the empty
    // message.
    Bytes other = msg;
    other.push_back(0);
    EXPECT_EQ(VerifyEd25519(*pub, other, sig), VerifyResult::kNotVerified);
    // A signature of the wrong length counts as not verified; the key itself is fine, so it must
    // not be reported as unusable.
    EXPECT_EQ(VerifyEd25519(*pub, msg, ByteView(sig).first(63)), VerifyResult::kNotVerified);
  }
  // A seed has to be exactly 32 bytes.
  EXPECT_FALSE(Ed25519PublicFromSeed(Bytes(31, 1)));
}

// --- Verification: keys that cannot be used ---------------------------------

TEST(VerifyKeys, RefusedKeys) {
  const Bytes n =
      Hex("c5062b58d8539c765e1e5dbaf14cf75dd56c2e13105fecfd1a930bbb5948ff32"
          "8f126abe779359ca59bca752c308d281573bc6178b6c0fef7dc445e4f826430437");
  const Bytes e = Hex("010001");
  // Confirms that the unchanged pair is accepted, so each refusal below comes from the one part
  // that was altered.
  EXPECT_TRUE(VerifyKey::FromRsa(n, e));
  Bytes paddedN{0, 0};
  Append(paddedN, n);
  // Leading zero bytes in the modulus and the exponent do not change their value and must not lead
  // to a refusal.
  EXPECT_TRUE(VerifyKey::FromRsa(paddedN, Hex("00010001")));
  Bytes evenN = n;
  // Clears the lowest bit, which turns the last byte from 37 into 36 and makes the modulus even.
  evenN.back() &= 0xfe;
  struct Case {
    const char* name;
    Bytes n, e;
  };
  // Each row breaks one rule. For "e >= n", 13 is compared with 11, both odd, so evenness cannot
  // be the cause; 2049 bytes are 16392 bits, just over the limit of 16384.
  const Case rsa[] = {
      {"empty n", {}, e},
      {"zero n", Bytes(64, 0), e},
      {"even n", evenN, e},
      {"e = 1", n, Hex("01")},
      {"even e", n, Hex("010000")},
      {"zero e", n, Hex("00")},
      {"e >= n", Hex("0b"), Hex("0d")},
      {"n above 16384 bits", Bytes(2049, 0xff), e},
  };
  for (const Case& c : rsa) {
    SCOPED_TRACE(c.name);
    auto key = VerifyKey::FromRsa(c.n, c.e);
    ASSERT_FALSE(key);
    EXPECT_TRUE(key.error().Is(ErrUnusableKey));
    // The one-call function must report the same condition as a result value, before it looks at
    // the signature.
    EXPECT_EQ(VerifyRsaPkcs1(c.n, c.e, Hash::kSha256, {}, Bytes(64, 1)),
              VerifyResult::kUnusableKey);
  }
  // No bytes at all, and one byte below and above the required 32.
  for (std::size_t size : {0, 31, 33}) {
    EXPECT_EQ(VerifyEd25519(Bytes(size, 1), {}, Bytes(64, 0)), VerifyResult::kUnusableKey);
  }
}

TEST(VerifyKeys, SchemeOfAnotherFamily) {
  auto rsa =
      VerifyKey::FromRsa(Hex("c5062b58d8539c765e1e5dbaf14cf75dd56c2e13105fecfd1a930bbb5948"
                             "ff328f126abe779359ca59bca752c308d281573bc6178b6c0fef7dc445e4f82643"
                             "0437"),
                         Hex("010001"));
  auto ec = VerifyKey::FromEc(Curve::kP256, *EcPublicFromPrivate(Curve::kP256, Hex("02")));
  auto ed = VerifyKey::FromEd25519(Hex(kRfc8032[0].publicKey));
  // Fatal for all three, since each is used through its pointer from here on.
  ASSERT_TRUE(rsa && ec && ed);
  EXPECT_EQ(rsa->type(), VerifyKey::Type::kRsa);
  // The modulus has 130 hex digits, so 65 bytes; RSA signatures for this key must have that
  // length.
  EXPECT_EQ(rsa->ModulusBytes(), 65u);
  const Bytes sig(64, 1);
  // Every pairing of a key with the scheme of another family is reported as an unusable key, so
  // the caller learns that the signature was never examined.
  EXPECT_EQ(rsa->VerifyEcdsa(Hash::kSha256, {}, sig), VerifyResult::kUnusableKey);
  EXPECT_EQ(rsa->VerifyEd25519({}, sig), VerifyResult::kUnusableKey);
  EXPECT_EQ(ec->VerifyRsaPkcs1(Hash::kSha256, {}, sig), VerifyResult::kUnusableKey);
  EXPECT_EQ(ec->VerifyEd25519({}, sig), VerifyResult::kUnusableKey);
  EXPECT_EQ(ed->VerifyRsaPss(Hash::kSha256, Hash::kSha256, 32, {}, sig),
            VerifyResult::kUnusableKey);
  EXPECT_EQ(ed->VerifyEcdsa(Hash::kSha256, {}, sig), VerifyResult::kUnusableKey);
  // Garbage of the right shape is a failed verification, not an unusable key.
  EXPECT_EQ(rsa->VerifyRsaPkcs1(Hash::kSha256, {}, Bytes(65, 1)), VerifyResult::kNotVerified);
  // Both RSA attempts use 65 bytes to match the modulus, so they get past the length and reach the
  // actual verification.
  EXPECT_EQ(rsa->VerifyRsaPss(Hash::kSha256, Hash::kSha256, 32, {}, Bytes(65, 1)),
            VerifyResult::kNotVerified);
  EXPECT_EQ(ec->VerifyEcdsa(Hash::kSha256, {}, Hex("3006020101020101")),
            VerifyResult::kNotVerified);
  // An empty signature with a suitable key is also just a failed verification.
  EXPECT_EQ(ec->VerifyEcdsa(Hash::kSha256, {}, {}), VerifyResult::kNotVerified);
}

}  // namespace
}  // namespace olvanta::crypto
