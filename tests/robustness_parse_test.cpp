// Inputs that must not hang the reader: PKCS#12 files whose key-derivation
// iteration counts are huge. The count is the file's own INTEGER, and every
// derivation runs before the MAC or the padding can fail, so without a bound
// a crafted file of a few hundred bytes keeps Parse busy for hours -- with
// the application's lock held, so the whole program stops. Such files must
// be refused at once, in every place a count is read: the MAC, PBMAC1,
// PBES2 and the PKCS#12 PBE schemes.
//
// Every case runs in a child process with a time limit, so that a hang fails
// the test instead of stopping the suite.
#include <gtest/gtest.h>

#include "certs/der/der.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/read/read.h"
#include "robustness_support.h"

namespace olvanta::robustness {
namespace {

const der::Oid kData("1.2.840.113549.1.7.1");
const der::Oid kEncryptedData("1.2.840.113549.1.7.6");

Bytes DataItem(ByteView inner) {
  return der::Sequence({der::ObjectIdentifier(kData), der::Explicit(0, der::OctetString(inner))});
}

// An encryptedData item whose algorithm is `alg` and whose ciphertext is 32
// bytes (two AES blocks, four 3DES blocks).
Bytes EncryptedItem(ByteView alg) {
  Bytes eci = der::Sequence({der::ObjectIdentifier(kData), ToBytes(alg),
                             der::Tlv(der::ContextPrimitive(0), Bytes(32, 0x42))});
  return der::Sequence({der::ObjectIdentifier(kEncryptedData),
                        der::Explicit(0, der::Sequence({der::Integer(0), eci}))});
}

Bytes Pfx(ByteView authSafe, std::optional<Bytes> macData) {
  std::vector<Bytes> parts = {der::Integer(3), DataItem(authSafe)};
  if (macData) parts.push_back(*macData);
  return der::Sequence(parts);
}

// HMAC-SHA-256 MacData with `iterations`.
Bytes MacData(int64_t iterations) {
  return der::Sequence(
      {der::Sequence({der::Sequence({der::Tlv(der::kOid, certs::oids::kSha256), der::Null()}),
                      der::OctetString(Bytes(32, 0))}),
       der::OctetString(Bytes(8, 1)), der::Integer(iterations)});
}

// PBMAC1 MacData whose PBKDF2 runs `iterations` times.
Bytes Pbmac1MacData(int64_t iterations) {
  Bytes kdf = der::Sequence(
      {der::Tlv(der::kOid, certs::oids::kPbkdf2),
       der::Sequence(
           {der::OctetString(Bytes(8, 2)), der::Integer(iterations), der::Integer(32),
            der::Sequence({der::Tlv(der::kOid, certs::oids::kHmacWithSha256), der::Null()})})});
  Bytes params = der::Sequence(
      {kdf, der::Sequence({der::Tlv(der::kOid, certs::oids::kHmacWithSha256), der::Null()})});
  return der::Sequence(
      {der::Sequence({der::Sequence({der::Tlv(der::kOid, certs::oids::kPbmac1), params}),
                      der::OctetString(Bytes(32, 0))}),
       der::OctetString(Bytes(8, 1)), der::Integer(1)});
}

Bytes Pbes2Alg(int64_t iterations) {
  certs::Pbes2Params p;
  p.iterations = 1;
  p.salt = Bytes(8, 3);
  p.iv = Bytes(16, 4);
  Bytes alg = certs::EncodePbes2AlgorithmIdentifier(p);
  // Re-encode with the huge count (the encoder takes an unsigned count).
  Bytes kdf = der::Sequence(
      {der::Tlv(der::kOid, certs::oids::kPbkdf2),
       der::Sequence(
           {der::OctetString(p.salt), der::Integer(iterations),
            der::Sequence({der::Tlv(der::kOid, certs::oids::kHmacWithSha256), der::Null()})})});
  Bytes enc = der::Sequence({der::Tlv(der::kOid, certs::oids::kAes256Cbc), der::OctetString(p.iv)});
  return der::Sequence({der::Tlv(der::kOid, certs::oids::kPbes2), der::Sequence({kdf, enc})});
}

Bytes Pkcs12PbeAlg(int64_t iterations) {
  return der::Sequence({der::Tlv(der::kOid, certs::oids::kPbeSha1And3Des),
                        der::Sequence({der::OctetString(Bytes(8, 5)), der::Integer(iterations)})});
}

struct Case {
  const char* name;
  Bytes file;
};

std::vector<Case> Cases(int64_t n) {
  const Bytes safe = der::Sequence({DataItem(der::Sequence({}))});
  return {
      {"MAC", Pfx(safe, MacData(n))},
      {"PBMAC1", Pfx(safe, Pbmac1MacData(n))},
      {"PBES2 without MAC", Pfx(der::Sequence({EncryptedItem(Pbes2Alg(n))}), std::nullopt)},
      {"3DES without MAC", Pfx(der::Sequence({EncryptedItem(Pkcs12PbeAlg(n))}), std::nullopt)},
  };
}

TEST(RobustnessParse, HugeIterationCountsAreRefusedAtOnce) {
  for (int64_t n : {int64_t{2147483647}, int64_t{1} << 62}) {
    for (const Case& c : Cases(n)) {
      ASSERT_TRUE(certs::IsPKCS12(c.file)) << c.name;
      ChildResult r = InChild(
          [&] {
            std::string out;
            for (std::string_view pw : {"", "test-pass"}) {
              auto p = certs::Parse(c.file, pw);
              out += p.ok() ? "ready" : p.error().Message();
              out += "\n";
            }
            return out;
          },
          30);
      EXPECT_EQ(r.signal, 0) << c.name << " with " << n << " iterations: still running after 30 s";
      EXPECT_EQ(r.exitCode, 0) << c.name;
      // Refused as unreadable, never waiting for a password (an unlock
      // attempt would hang in the same way).
      EXPECT_EQ(r.output.find("password"), std::string::npos) << c.name << ": " << r.output;
      EXPECT_EQ(r.output.find("ready"), std::string::npos) << c.name << ": " << r.output;
    }
  }
}

}  // namespace
}  // namespace olvanta::robustness
