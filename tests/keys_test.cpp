// The key codecs against OpenSSL: the public keys it derives from the same
// private keys, its PKCS#8 re-encodings, and the public-key encodings of the
// Wycheproof vectors.

#include "certs/keys/keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "certs/base/text.h"
#include "certs/codec/pem.h"
#include "certs/crypto/digest.h"
#include "certs/der/der.h"
#include "certs/json/json.h"
#include "certs/x509/identity.h"
#include "test_certs.h"
#include "test_support.h"

namespace olvanta::certs {
namespace {

using ::olvanta::testing::External;
using ::olvanta::testing::Hex;
using ::olvanta::testing::PrivateKeyDer;
using ::olvanta::testing::ReadFileBytes;
using ::olvanta::testing::ReadFileText;
using ::olvanta::testing::TestData;

// KeyID is compared with this digest of a whole SubjectPublicKeyInfo, so a change of hash, letter
// case or hashed range on either side makes MatchOpenSsl fail.
std::string Sha256Hex(ByteView b) {
  return HexLower(crypto::Sha256(b));
}

// ---- Generated keys against OpenSSL's re-encodings ----------------------

struct GeneratedKey {
  // Doubles as the file stem under x509/keys/ and as the gtest parameter name, so it may hold only
  // ASCII letters, digits and underscores and has to differ between entries.
  const char* name;
  const char* typeName;
  // When set, a .trad.der file has to exist beside the key's other files, because MatchOpenSsl
  // then loads it too.
  bool traditional;  // has a PKCS#1 or SEC 1 form
};

// The fixture holds no state; it only carries the parameter, so each GeneratedKey runs
// MatchOpenSsl as a test of its own.
class GeneratedKeys : public ::testing::TestWithParam<GeneratedKey> {};

// ECPrivateKey without its [0] parameters field, which OpenSSL writes and
// our encoder leaves out.
Bytes WithoutEcParameters(ByteView pkcs8) {
  // The fields are read in their PKCS#8 order of version, algorithm, OCTET STRING. Anything after
  // the OCTET STRING would not be carried into the result.
  der::Reader top(pkcs8);
  auto info = top.ReadNested(der::kSequence);
  // EXPECT is used here because gtest's ASSERT macros return without a value and so do not compile
  // in a function that returns Bytes.
  EXPECT_TRUE(info.ok());
  auto version = info->ReadElement(der::kInteger);
  auto alg = info->ReadElement(der::kSequence);
  auto octets = info->ReadOctetString();
  EXPECT_TRUE(version.ok() && alg.ok() && octets.ok());
  // The content of the OCTET STRING is itself a DER SEQUENCE, the ECPrivateKey, so it needs a
  // second reader.
  der::Reader ecr(*octets);
  auto ec = ecr.ReadNested(der::kSequence);
  std::vector<Bytes> parts;
  while (!ec->AtEnd()) {
    auto e = ec->ReadAny();
    EXPECT_TRUE(e.ok());
    // Copies each field with its tag and length and drops only the one tagged [0]. The public key
    // under [1] stays, as our encoder writes it.
    if (e->tag != der::ContextConstructed(0)) parts.push_back(ToBytes(e->full));
  }
  // Rebuilt from the inside out, because dropping a field changes the length of each structure
  // around it. For P-256 the dropped field is a 2-byte header and the 10-byte curve OID, so the
  // inner SEQUENCE loses 12 bytes of content.
  return der::Sequence({version->full, alg->full, der::OctetString(der::Sequence(parts))});
}

// Loads the key from PEM and uses that one object as the reference for the later steps: its public
// half, its PKCS#8 encoding, the key read back from that encoding and, where there is one, the
// traditional form.
TEST_P(GeneratedKeys, MatchOpenSsl) {
  const GeneratedKey& k = GetParam();
  // The files of one key share this stem: .pem, .spki.der, .p8.der and, for traditional keys,
  // .trad.der.
  const std::string base = TestData(std::string("x509/keys/") + k.name);
  auto key = parseKey(PrivateKeyDer(base + ".pem"));
  ASSERT_TRUE(key.ok()) << key.error().Message();
  EXPECT_EQ((*key)->TypeName(), k.typeName);

  // The public half encodes exactly as `openssl pkey -pubout` writes it.
  Bytes spki = ReadFileBytes(base + ".spki.der");
  std::optional<Bytes> ours = EncodeSubjectPublicKeyInfo((*key)->Public());
  ASSERT_TRUE(ours);
  EXPECT_EQ(*ours, spki);
  // The identifier covers the whole SubjectPublicKeyInfo, algorithm included, and not just the key
  // bits.
  EXPECT_EQ(KeyID((*key)->Public()), Sha256Hex(spki));
  auto parsedSpki = ParseSubjectPublicKeyInfo(spki);
  ASSERT_TRUE(parsedSpki.ok());
  EXPECT_TRUE(SamePublicKey(*parsedSpki, (*key)->Public()));
  // Derived once: the analysis compares it with every pooled certificate.
  EXPECT_EQ(&(*key)->Public(), &(*key)->Public());

  // PKCS#8 as `openssl pkey -outform DER` writes it: byte for byte for RSA
  // and Ed25519; for EC, OpenSSL adds the curve inside the ECPrivateKey.
  Bytes theirs = ReadFileBytes(base + ".p8.der");
  // The first star unwraps the result and the second follows the pointer it holds to the key.
  auto encoded = EncodePkcs8PrivateKey(**key);
  ASSERT_TRUE(encoded.ok());
  if ((*key)->ec()) {
    // Compared as hex so that a failure prints two readable strings.
    EXPECT_EQ(HexLower(encoded->view()), HexLower(WithoutEcParameters(theirs)));
  } else {
    EXPECT_EQ(HexLower(encoded->view()), HexLower(theirs));
  }
  // Our encoding reads back to the same key.
  auto again = ParsePkcs8PrivateKey(encoded->view());
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(SamePublicKey((*again)->Public(), (*key)->Public()));

  if (k.traditional) {
    // parseKey is given bare DER with no word of its format, so this also checks that it tells
    // PKCS#1 and SEC 1 from PKCS#8.
    auto trad = parseKey(ReadFileBytes(base + ".trad.der"));
    ASSERT_TRUE(trad.ok()) << trad.error().Message();
    EXPECT_TRUE(SamePublicKey((*trad)->Public(), (*key)->Public()));
    auto reencoded = EncodePkcs8PrivateKey(**trad);
    ASSERT_TRUE(reencoded.ok());
    // SamePublicKey sees only the public halves. Equal PKCS#8 output shows that the private fields
    // also came through the traditional form unchanged.
    EXPECT_TRUE(Equal(reencoded->view(), encoded->view()));
  }
}

// The last argument turns the name into the test's suffix, giving for example
// Keys/GeneratedKeys.MatchOpenSsl/p256, which can be used as a filter.
INSTANTIATE_TEST_SUITE_P(
    Keys, GeneratedKeys,
    ::testing::Values(GeneratedKey{"rsa2048", "RSA", true}, GeneratedKey{"rsa3072", "RSA", false},
                      GeneratedKey{"p224", "ECDSA", true}, GeneratedKey{"p256", "ECDSA", true},
                      GeneratedKey{"p384", "ECDSA", true}, GeneratedKey{"p521", "ECDSA", true},
                      GeneratedKey{"ed25519", "Ed25519", false}),
    [](const ::testing::TestParamInfo<GeneratedKey>& i) { return std::string(i.param.name); });

TEST(Keys, Sec1Forms) {
  // The complete P-256 key is the reference for the variant without a public key below.
  auto full = parseKey(ReadFileBytes(TestData("x509/keys/p256.trad.der")));
  ASSERT_TRUE(full.ok());
  // Without the public key: derived from the scalar.
  auto noPub = parseKey(ReadFileBytes(TestData("x509/keys/p256.nopub.der")));
  ASSERT_TRUE(noPub.ok()) << noPub.error().Message();
  EXPECT_TRUE(SamePublicKey((*noPub)->Public(), (*full)->Public()));
  // A compressed public key is checked against the derived point.
  auto p384 = parseKey(PrivateKeyDer(TestData("x509/keys/p384.pem")));
  auto compressed = parseKey(ReadFileBytes(TestData("x509/keys/p384.compressed.der")));
  ASSERT_TRUE(p384.ok() && compressed.ok()) << compressed.error().Message();
  EXPECT_TRUE(SamePublicKey((*p384)->Public(), (*compressed)->Public()));
  // Explicit curve parameters are not read.
  auto explicitParams = ParseSec1PrivateKey(ReadFileBytes(TestData("x509/keys/p256.explicit.der")));
  ASSERT_FALSE(explicitParams.ok());
  // ParseSec1PrivateKey is called directly because parseKey would replace this message with its
  // general one.
  EXPECT_EQ(explicitParams.error().Message(), "sec1: unsupported elliptic curve");
}

// SEC 1 keys built by hand around the generated P-256 key.
TEST(Keys, Sec1Rules) {
  // The reference ec below points into this key, so base has to stay alive for the whole test.
  auto base = parseKey(ReadFileBytes(TestData("x509/keys/p256.trad.der")));
  ASSERT_TRUE(base.ok());
  const EcPrivateKey& ec = *(*base)->ec();
  // A complete DER element, tag and length included, ready to be placed inside the [0] field.
  const Bytes p256 = Hex("06082a8648ce3d030107");
  // The order n of the P-256 group, big-endian. Valid private scalars run from 1 to n - 1, and the
  // cases below try both ends and the first value beyond each.
  const Bytes order = Hex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
  // Writes the fields in SEC 1 order: version, scalar, [0] curve, [1] public key. Passing nullopt
  // leaves the optional field out altogether instead of writing an empty one.
  auto sec1 = [&](ByteView d, std::optional<Bytes> curve, std::optional<Bytes> pub,
                  int version = 1) {
    std::vector<Bytes> parts = {der::Integer(version), der::OctetString(d)};
    if (curve) parts.push_back(der::Tlv(der::ContextConstructed(0), *curve));
    // The [1] tag is explicit: it wraps a complete BIT STRING element and does not replace its
    // tag.
    if (pub) parts.push_back(der::Tlv(der::ContextConstructed(1), der::BitStringBytes(*pub)));
    return der::Sequence(parts);
  };
  Bytes d = ToBytes(ec.d.view());
  Bytes otherPoint = ec.point;
  // One flipped bit is enough to make the point differ from the one derived from d.
  otherPoint.back() ^= 1;
  // 33 bytes, one more than the curve's scalar size, but the extra byte is a leading zero.
  // ScalarTooLong has the same length with a nonzero first byte and is refused, so only zero
  // padding may exceed 32 bytes.
  Bytes padded = {0};
  Append(padded, d);
  Bytes nMinus1 = order;
  // The order ends in 0x51, so the last byte becomes 0x50 and no borrow into the other bytes is
  // needed.
  nMinus1.back() -= 1;
  Bytes p384 = Hex("06052b81040022");
  struct Case {
    const char* name;
    Bytes der;
    // nullptr means that the key has to parse; otherwise this is the exact message expected.
    const char* error;
  };
  const Case cases[] = {
      {"Plain", sec1(d, p256, ec.point), nullptr},
      {"NoPublicKey", sec1(d, p256, std::nullopt), nullptr},
      {"ZeroPadded", sec1(padded, p256, std::nullopt), nullptr},
      {"LargestScalar", sec1(nMinus1, p256, std::nullopt), nullptr},
      {"ShortScalar", sec1(Hex("01"), p256, std::nullopt), nullptr},
      {"OtherPoint", sec1(d, p256, otherPoint),
       "sec1: EC private key does not match its public key"},
      {"ZeroScalar", sec1(Bytes(32, 0), p256, std::nullopt),
       "sec1: EC private key is out of range for its curve"},
      {"ScalarIsOrder", sec1(order, p256, std::nullopt),
       "sec1: EC private key is out of range for its curve"},
      {"ScalarTooLong", sec1(Bytes(33, 1), p256, std::nullopt),
       "sec1: invalid EC private key length"},
      {"NoCurve", sec1(d, std::nullopt, std::nullopt),
       "sec1: EC private key does not name its curve"},
      {"UnknownCurve", sec1(d, Hex("06052b8104000a"), std::nullopt),
       "sec1: unsupported elliptic curve"},
      {"Version0", sec1(d, p256, std::nullopt, 0), "sec1: unsupported EC private key version"},
  };
  for (const Case& c : cases) {
    // A failed ASSERT ends the whole test and skips the remaining cases, so the trace is what
    // tells which case failed.
    SCOPED_TRACE(c.name);
    auto key = ParseSec1PrivateKey(c.der);
    if (c.error) {
      ASSERT_FALSE(key.ok());
      EXPECT_EQ(key.error().Message(), c.error);
      // parseKey hides the detail.
      auto viaParseKey = parseKey(c.der);
      // The same bytes go through parseKey, which tries more than one format and reports one
      // message for input that fits none. The tests that need the precise reason call the parser
      // of that format.
      ASSERT_FALSE(viaParseKey.ok());
      EXPECT_EQ(viaParseKey.error().Message(), "unsupported private key encoding");
      continue;
    }
    ASSERT_TRUE(key.ok()) << key.error().Message();
    // The stored scalar has the curve's full width whatever the input length: ShortScalar grows
    // from 1 byte to 32 and ZeroPadded shrinks from 33 to 32.
    EXPECT_EQ((*key)->ec()->d.size(), 32u);
  }
  // Inside PKCS#8 the algorithm names the curve; an inner one must agree.
  Curve hint = Curve::kP256;
  // The NoCurve case above fails for the same missing field; with the hint the key is complete.
  EXPECT_TRUE(ParseSec1PrivateKey(sec1(d, std::nullopt, ec.point), &hint).ok());
  auto disagree = ParseSec1PrivateKey(sec1(d, p384, std::nullopt), &hint);
  ASSERT_FALSE(disagree.ok());
  EXPECT_EQ(disagree.error().Message(),
            "sec1: EC private key names another curve than its algorithm");
}

TEST(Keys, Pkcs1Rules) {
  // The unchanged key has to parse first, or the failures below would not show that the changed
  // field caused them.
  Bytes good = ReadFileBytes(TestData("x509/keys/rsa2048.trad.der"));
  ASSERT_TRUE(ParsePkcs1PrivateKey(good).ok());
  // Re-assemble with one field changed.
  auto rebuild = [&](int index, Bytes value) {
    // Starts from the good key on every call, so each case differs from it in a single field. The
    // index follows the PKCS#1 order: 0 version, 1 modulus, 2 public exponent, 3 private exponent,
    // 4 and 5 the primes, 6 to 8 the CRT values.
    der::Reader top(good);
    auto seq = top.ReadNested(der::kSequence);
    std::vector<Bytes> parts;
    while (!seq->AtEnd())
      parts.push_back(ToBytes(seq->ReadAny()->full));
    // A two-prime key has nine fields, 0 to 8, so index 9 lands in the other branch and appends a
    // tenth, the place of otherPrimeInfos.
    if (index < static_cast<int>(parts.size())) {
      parts[index] = value;
    } else {
      parts.push_back(value);
    }
    return der::Sequence(parts);
  };
  struct Case {
    const char* name;
    Bytes der;
    const char* error;
  };
  // Two kinds of refusal are told apart. Zero or negative numbers and a surplus field are
  // "malformed"; positive numbers that do not make up a key, such as a prime replaced by 2 or 3,
  // are "invalid".
  const Case cases[] = {
      {"MultiPrimeVersion", rebuild(0, der::Integer(1)),
       "pkcs1: unsupported RSA private key version"},
      {"EvenPrime", rebuild(5, der::Integer(2)), "pkcs1: invalid RSA private key"},
      {"ZeroExponent", rebuild(3, der::Integer(0)), "pkcs1: malformed RSA private key"},
      {"NegativeModulus", rebuild(1, der::Integer(-5)), "pkcs1: malformed RSA private key"},
      {"PrimeTooSmall", rebuild(4, der::Integer(3)), "pkcs1: invalid RSA private key"},
      {"OtherPrimeInfos", rebuild(9, der::Sequence(std::vector<Bytes>{})),
       "pkcs1: malformed RSA private key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = ParsePkcs1PrivateKey(c.der);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().Message(), c.error);
  }
}

// RFC 5958 v2 keys: attributes are skipped, an included public key must be
// the seed's.
TEST(Keys, OneAsymmetricKeyV2) {
  auto base = parseKey(ReadFileBytes(TestData("x509/keys/ed25519.p8.der")));
  ASSERT_TRUE(base.ok());
  const Ed25519PrivateKey& ed = *(*base)->ed25519();
  auto v2 = [&](ByteView pub) {
    // The [1] tag below replaces the BIT STRING tag, so the content has to be written by hand:
    // first the count of unused bits, which is 0, then the key.
    Bytes bits = {0};
    Append(bits, pub);
    // Version 1 stands for v2, as the numbering starts at 0. The seed sits in two OCTET STRINGs:
    // the outer one is the PKCS#8 private key field, the inner one the Ed25519 key format within
    // it.
    return der::Sequence(
        {der::Integer(1), Hex("300506032b6570"), der::OctetString(der::OctetString(ed.seed.view())),
         // attributes: one friendly-name-like attribute
         der::Tlv(
             der::ContextConstructed(0),
             der::Sequence({der::ObjectIdentifier(der::Oid("1.2.3.4")), der::Set({der::Null()})})),
         der::Tlv(der::ContextPrimitive(1), bits)});
  };
  auto good = ParsePkcs8PrivateKey(v2(ed.publicKey));
  ASSERT_TRUE(good.ok()) << good.error().Message();
  EXPECT_TRUE(SamePublicKey((*good)->Public(), (*base)->Public()));
  Bytes wrong = ed.publicKey;
  // The seed stays the same, so only the comparison of the included public key with the derived
  // one can refuse this key.
  wrong[0] ^= 1;
  auto bad = ParsePkcs8PrivateKey(v2(wrong));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Message(), "pkcs8: Ed25519 private key does not match its public key");
  // Version 2 (value 2) does not exist.
  Bytes v3 = der::Sequence(
      {der::Integer(2), Hex("300506032b6570"), der::OctetString(der::OctetString(ed.seed.view()))});
  auto unknownVersion = ParsePkcs8PrivateKey(v3);
  ASSERT_FALSE(unknownVersion.ok());
  EXPECT_EQ(unknownVersion.error().Message(), "pkcs8: unsupported private key info version");
}

// Keys that decode but do not sign: their type names.
TEST(Keys, OtherKeyTypes) {
  // File stem and expected type name.
  const std::pair<const char*, const char*> cases[] = {
      {"x25519", "X25519"}, {"x448", "X448"},         {"ed448", "Ed448"},
      {"dsa", "DSA"},       {"rsapss", "RSASSA-PSS"}, {"mldsa44", "ML-DSA-44"},
  };
  for (auto [file, typeName] : cases) {
    SCOPED_TRACE(file);
    Bytes der = ReadFileBytes(TestData(std::string("x509/keys/") + file + ".p8.der"));
    auto key = ParsePkcs8PrivateKey(der);
    ASSERT_TRUE(key.ok()) << key.error().Message();
    EXPECT_FALSE((*key)->IsSigner());
    EXPECT_EQ((*key)->TypeName(), typeName);
    EXPECT_EQ((*key)->Public().kind, PublicKeyKind::kOther);
    // These keys have no usable public half, so KeyID gives an empty string instead of a hash.
    // Code that uses it as a lookup key has to expect that.
    EXPECT_EQ(KeyID((*key)->Public()), "");
    EXPECT_FALSE(EncodePkcs8PrivateKey(**key).ok());
    // ParsePkcs8PrivateKey accepts such a key, while parseKey returns only keys that can sign. Its
    // error names the type, so a readable key of the wrong type is not reported as a bad encoding.
    auto signer = parseKey(der);
    ASSERT_FALSE(signer.ok());
    EXPECT_EQ(signer.error().Message(), std::string("unsupported private key type ") + typeName);
    // asSigner has to refuse with the same words as parseKey, so the message does not depend on
    // the path taken.
    auto viaAsSigner = asSigner(*key);
    ASSERT_FALSE(viaAsSigner.ok());
    EXPECT_EQ(viaAsSigner.error().Message(), signer.error().Message());
  }
  // An unknown algorithm is named by its OID.
  Bytes unknown =
      der::Sequence({der::Integer(0), der::Sequence({der::ObjectIdentifier(der::Oid("1.2.3.4"))}),
                     der::OctetString(Hex("0500"))});
  // The private key field holds only a DER NULL, yet the complaint is about the type: with an
  // unknown algorithm the content is not judged.
  auto key = parseKey(unknown);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().Message(), "unsupported private key type 1.2.3.4");
}

// The ML-DSA keys of five implementations, in every RFC 9881 form (and
// Botan's older raw seed): decoded as ML-DSA keys, refused as signers.
TEST(Keys, MlDsaPrivateKeys) {
  int count = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(External("ietf-hackathon-pqc-certificates"))) {
    const std::string path = e.path().string();
    if (!path.ends_with("_priv.der")) continue;
    SCOPED_TRACE(path);
    // The level is read from the end of the algorithm OID in the file name: 17 is ML-DSA-44, 18 is
    // ML-DSA-65, and any other name is taken as 87. A wrong guess shows up in the TypeName check
    // below.
    const std::string level = path.find(".3.17_") != std::string::npos   ? "44"
                              : path.find(".3.18_") != std::string::npos ? "65"
                                                                         : "87";
    auto key = ParsePkcs8PrivateKey(ReadFileBytes(path));
    ASSERT_TRUE(key.ok()) << key.error().Message();
    EXPECT_EQ((*key)->TypeName(), "ML-DSA-" + level);
    auto signer = asSigner(*key);
    ASSERT_FALSE(signer.ok());
    EXPECT_EQ(signer.error().Message(), "unsupported private key type ML-DSA-" + level);
    ++count;
  }
  // Without this floor the test would pass with nothing checked if the file names changed and the
  // suffix filter matched none of them.
  EXPECT_GT(count, 30);
}

TEST(Keys, UnknownCurveIsAnEncodingError) {
  // The same curve in both containers. Unlike an unknown algorithm, an unknown curve does not get
  // a type name in the message.
  for (const char* f : {"x509/keys/secp256k1.p8.der", "x509/keys/secp256k1.trad.der"}) {
    SCOPED_TRACE(f);
    auto key = parseKey(ReadFileBytes(TestData(f)));
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().Message(), "unsupported private key encoding");
  }
  auto p8 = ParsePkcs8PrivateKey(ReadFileBytes(TestData("x509/keys/secp256k1.p8.der")));
  ASSERT_FALSE(p8.ok());
  EXPECT_EQ(p8.error().Message(), "pkcs8: unsupported elliptic curve");
  // Public keys are treated more leniently than private ones: an unknown curve still parses, as
  // kOther.
  auto spki = ParseSubjectPublicKeyInfo(ReadFileBytes(TestData("x509/keys/secp256k1.spki.der")));
  ASSERT_TRUE(spki.ok());
  EXPECT_EQ(spki->kind, PublicKeyKind::kOther);
  // This is the OID for EC keys in general; the curve's own OID is in the parameters and is not
  // what algorithmOid reports.
  EXPECT_EQ(spki->algorithmOid, "1.2.840.10045.2.1");
}

// ---- The external key corpus ------------------------------------------------

TEST(Keys, PycaCorpus) {
  // Expected parseKey outcome per file: the type name, or the error.
  const std::map<std::string, std::string> expected = {
      {"asymmetric/PKCS8/ec_private_key.pem", "ECDSA"},
      {"asymmetric/PKCS8/ecc_private_with_rfc5915_ext.pem", "ECDSA"},
      {"asymmetric/PKCS8/nodompar_private.pkcs8.pem", "!unsupported private key encoding"},
      {"asymmetric/PKCS8/private.pem", "!unsupported private key encoding"},
      {"asymmetric/PKCS8/rsa_pss_2048.pem", "!unsupported private key type RSASSA-PSS"},
      {"asymmetric/PKCS8/rsa_pss_2048_hash.pem", "!unsupported private key type RSASSA-PSS"},
      {"asymmetric/PKCS8/rsa_pss_2048_hash_mask.pem", "!unsupported private key type RSASSA-PSS"},
      {"asymmetric/PKCS8/rsa_pss_2048_hash_mask_diff.pem",
       "!unsupported private key type RSASSA-PSS"},
      {"asymmetric/PKCS8/rsa_pss_2048_hash_mask_salt.pem",
       "!unsupported private key type RSASSA-PSS"},
      {"asymmetric/PKCS8/unenc-dsa-pkcs8.pem", "!unsupported private key type DSA"},
      {"asymmetric/PKCS8/unenc-rsa-pkcs8.pem", "RSA"},
      {"asymmetric/PKCS8/withdompar_private.pkcs8.pem", "!unsupported private key encoding"},
      {"asymmetric/PKCS8/ec_oid_not_in_reg_private_2.pkcs8.pem",
       "!unsupported private key encoding"},
      {"asymmetric/PKCS8/bad-oid-dsa-key.pem",
       "!unsupported private key type 0.37.11229.117.11229.113"},
      {"asymmetric/DER_Serialization/dsa.1024.der", "!unsupported private key encoding"},
      {"asymmetric/DER_Serialization/ec_private_key.der", "ECDSA"},
      {"asymmetric/DER_Serialization/testrsa.der", "RSA"},
      {"asymmetric/DER_Serialization/unenc-dsa-pkcs8.der", "!unsupported private key type DSA"},
      {"asymmetric/DER_Serialization/unenc-rsa-pkcs8.der", "RSA"},
      {"asymmetric/PEM_Serialization/dsa_4096.pem", "!unsupported private key encoding"},
      {"asymmetric/PEM_Serialization/ec_private_key.pem", "ECDSA"},
      // q = 2: OpenSSL reads it, the PKCS#1 checks refuse it.
      {"asymmetric/PEM_Serialization/rsa-bad-1025-q-is-2.pem", "!unsupported private key encoding"},
      {"asymmetric/Traditional_OpenSSL_Serialization/dsa.1024.pem",
       "!unsupported private key encoding"},
      {"asymmetric/Traditional_OpenSSL_Serialization/testrsa.pem", "RSA"},
      {"asymmetric/Ed25519/ed25519-pkcs8.der", "Ed25519"},
      {"asymmetric/Ed25519/ed25519-pkcs8.pem", "Ed25519"},
      {"asymmetric/Ed448/ed448-pkcs8.der", "!unsupported private key type Ed448"},
      {"asymmetric/Ed448/ed448-pkcs8.pem", "!unsupported private key type Ed448"},
      {"asymmetric/X25519/x25519-pkcs8.der", "!unsupported private key type X25519"},
      {"asymmetric/X25519/x25519-pkcs8.pem", "!unsupported private key type X25519"},
      {"asymmetric/X448/x448-pkcs8.der", "!unsupported private key type X448"},
      {"asymmetric/X448/x448-pkcs8.pem", "!unsupported private key type X448"},
      {"_newer-upstream/asymmetric/EC/ec-missing-curve.pem", "!unsupported private key encoding"},
      {"_newer-upstream/asymmetric/EC/explicit_parameters_private_key.pem",
       "!unsupported private key encoding"},
      // Explicit parameters equal to P-256's are not recognised either.
      {"_newer-upstream/asymmetric/EC/secp256r1-explicit-seed.pem",
       "!unsupported private key encoding"},
      {"_newer-upstream/asymmetric/EC/secp256r1-explicit-no-seed.pem",
       "!unsupported private key encoding"},
      {"_newer-upstream/asymmetric/PKCS8/ec-inconsistent-curve.pem",
       "!unsupported private key encoding"},
      {"_newer-upstream/asymmetric/PKCS8/ec-invalid-private-scalar.pem",
       "!unsupported private key encoding"},
  };
  // Each line holds a file name, a tab and the hash of the public key. In the map above, a value
  // starting with '!' is an expected error message and any other value a type name.
  std::string tsv = ReadFileText(TestData("x509/openssl_keys.tsv"));
  std::stringstream lines(tsv);
  std::string line;
  std::size_t seen = 0;
  while (std::getline(lines, line)) {
    std::size_t tab = line.find('\t');
    // Each line needs a tab, so an empty line in the table also fails here.
    ASSERT_NE(tab, std::string::npos);
    std::string file = line.substr(0, tab), spkiHash = line.substr(tab + 1);
    SCOPED_TRACE(file);
    auto it = expected.find(file);
    // A file in the table without an expectation is a failure, so adding a line there means adding
    // an entry to the map.
    ASSERT_NE(it, expected.end());
    ++seen;
    auto key = parseKey(PrivateKeyDer(External("pyca-cryptography-vectors/" + file)));
    if (it->second[0] == '!') {
      ASSERT_FALSE(key.ok());
      // Drops the '!' marker before comparing.
      EXPECT_EQ(key.error().Message(), it->second.substr(1));
      continue;
    }
    ASSERT_TRUE(key.ok()) << key.error().Message();
    EXPECT_EQ((*key)->TypeName(), it->second);
    // Checked only for keys that load; for refused files the hash column is not looked at.
    EXPECT_EQ(KeyID((*key)->Public()), spkiHash);
  }
  // Every line was found in the map, so as long as no file is listed twice, equal counts mean that
  // no expectation was left untested.
  EXPECT_EQ(seen, expected.size());
}

// Encrypted keys are no plain PKCS#8, PKCS#1 or SEC 1.
TEST(Keys, EncryptedKeysAreNotRead) {
  for (const char* f :
       {"asymmetric/PKCS8/enc-rsa-pkcs8.pem", "asymmetric/DER_Serialization/enc2-rsa-pkcs8.der",
        "asymmetric/Ed25519/ed25519-pkcs8-enc.der"}) {
    SCOPED_TRACE(f);
    Bytes data = ReadFileBytes(External(std::string("pyca-cryptography-vectors/") + f));
    // For a PEM file the text is replaced by the decoded block, the last one if there are several.
    // A file without PEM blocks keeps its bytes as read.
    for (codec::PemBlock& b : codec::FindPemBlocks(data))
      data = b.data;
    auto key = parseKey(data);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().Message(), "unsupported private key encoding");
  }
}

// ---- Public keys ------------------------------------------------------------

// The public keys of the Wycheproof verification vectors encode back to the
// same DER; PSS keys with parameters are of another kind.
TEST(Keys, WycheproofPublicKeys) {
  struct File {
    const char* name;
    PublicKeyKind kind;
    // False for the PSS keys with parameters: they parse as kOther, and no re-encoding is expected
    // of them.
    bool roundTrip;
  };
  const File files[] = {
      {"rsa_signature_2048_sha256_test.json", PublicKeyKind::kRsa, true},
      {"rsa_signature_4096_sha512_test.json", PublicKeyKind::kRsa, true},
      {"ecdsa_secp224r1_sha256_test.json", PublicKeyKind::kEcdsa, true},
      {"ecdsa_secp256r1_sha256_test.json", PublicKeyKind::kEcdsa, true},
      {"ecdsa_secp384r1_sha384_test.json", PublicKeyKind::kEcdsa, true},
      {"ecdsa_secp521r1_sha512_test.json", PublicKeyKind::kEcdsa, true},
      {"ed25519_test.json", PublicKeyKind::kEd25519, true},
      {"rsa_pss_2048_sha256_mgf1_32_params_test.json", PublicKeyKind::kOther, false},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    auto doc = json::Value::Parse(
        ReadFileText(External(std::string("wycheproof/testvectors_v1/") + f.name)));
    ASSERT_TRUE(doc.ok());
    int keys = 0;
    for (const json::Value& group : doc->Find("testGroups")->AsArray()) {
      const json::Value* pub = group.Find("publicKeyDer");
      // The vector files do not agree on the member name, so the second one is tried when the
      // first is absent.
      if (!pub) pub = group.Find("keyDer");
      ASSERT_NE(pub, nullptr);
      Bytes der = Hex(pub->AsString());
      auto key = ParseSubjectPublicKeyInfo(der);
      ASSERT_TRUE(key.ok()) << key.error().Message();
      EXPECT_EQ(key->kind, f.kind);
      if (f.roundTrip) {
        // The encoder returns an optional, and an empty one is unequal to any bytes, so a refusal
        // to encode fails here as well.
        EXPECT_EQ(EncodeSubjectPublicKeyInfo(*key), der);
      }
      ++keys;
    }
    // Guards against a file whose group list is empty, which would otherwise pass without checking
    // a key.
    EXPECT_GT(keys, 0);
  }
}

TEST(Keys, SubjectPublicKeyInfoRules) {
  // A toy key with modulus 197 and exponent 3. It is accepted below, so the parser sets no minimum
  // size. The top bit of 0xc5 is set, so DER writes the modulus as 00 c5 to keep it positive.
  const Bytes rsaKey = der::Sequence({der::Integer(0x00c5), der::Integer(3)});
  // The algorithm identifier is passed in whole so that the cases can vary its parameters.
  auto rsa = [&](ByteView algId, ByteView key) {
    return der::Sequence({algId, der::BitStringBytes(key)});
  };
  const Bytes rsaOid = Hex("06092a864886f70d010101");
  struct Case {
    const char* name;
    Bytes der;
    const char* error;
    // Looked at only when error is nullptr. Cases that leave it out and still parse, such as
    // EcImplicitCurve, therefore expect kOther.
    PublicKeyKind kind = PublicKeyKind::kOther;
  };
  Bytes p256Point =
      ParseSubjectPublicKeyInfo(ReadFileBytes(TestData("x509/keys/p256.spki.der")))->ecPoint;
  Bytes offCurve = p256Point;
  // Keeps x and alters only the last bit of y, so the length and the prefix byte stay valid and
  // only the curve equation can refuse the point.
  offCurve.back() ^= 1;
  // The compressed form is a prefix byte and x alone. The subspan skips the prefix of the
  // uncompressed point and takes the 32 bytes of x, giving 33 bytes in all. Public keys in this
  // form are refused, although SEC 1 private keys may carry one.
  Bytes compressed = {0x02};
  Append(compressed, ByteView(p256Point).subspan(1, 32));
  const Bytes ecAlg = Hex("301306072a8648ce3d020106082a8648ce3d030107");
  // Some neighbouring cases differ in one detail. Absent EC parameters are an error, while NULL
  // ones give kOther. An ML-DSA-44 key is exactly 1312 bytes, so 1311 is refused. A surplus byte
  // inside the RSA key and one after the whole structure give different messages.
  const Case cases[] = {
      {"RsaNullParams", rsa(der::Sequence({rsaOid, der::Null()}), rsaKey), nullptr,
       PublicKeyKind::kRsa},
      {"RsaAbsentParams", rsa(der::Sequence({rsaOid}), rsaKey), nullptr, PublicKeyKind::kRsa},
      {"RsaOtherParams", rsa(der::Sequence({rsaOid, der::Integer(0)}), rsaKey),
       "x509: RSA key has invalid parameters"},
      {"RsaZeroModulus",
       rsa(der::Sequence({rsaOid, der::Null()}), der::Sequence({der::Integer(0), der::Integer(3)})),
       "x509: RSA modulus is not a positive number"},
      {"RsaNegativeExponent",
       rsa(der::Sequence({rsaOid, der::Null()}),
           der::Sequence({der::Integer(0x00c5), der::Integer(-3)})),
       "x509: RSA public exponent is not a positive number"},
      {"RsaTrailingData",
       rsa(der::Sequence({rsaOid, der::Null()}), der::Concat({rsaKey, Hex("00")})),
       "x509: malformed RSA public key"},
      {"EcOnCurve", der::Sequence({ecAlg, der::BitStringBytes(p256Point)}), nullptr,
       PublicKeyKind::kEcdsa},
      {"EcOffCurve", der::Sequence({ecAlg, der::BitStringBytes(offCurve)}),
       "x509: EC public key is not a valid point on its curve"},
      {"EcCompressed", der::Sequence({ecAlg, der::BitStringBytes(compressed)}),
       "x509: unsupported EC public key point encoding"},
      {"EcNoParams", der::Sequence({Hex("300906072a8648ce3d0201"), der::BitStringBytes(p256Point)}),
       "x509: EC key lacks its curve parameters"},
      {"EcImplicitCurve",
       der::Sequence({Hex("300b06072a8648ce3d02010500"), der::BitStringBytes(p256Point)}), nullptr},
      {"Ed25519WithParams",
       der::Sequence({Hex("300706032b65700500"), der::BitStringBytes(Bytes(32, 1))}),
       "x509: Ed25519 key has parameters"},
      {"MlDsa44WrongSize",
       der::Sequence({Hex("300b0609608648016503040311"), der::BitStringBytes(Bytes(1311, 1))}),
       "x509: malformed ML-DSA public key"},
      {"MlDsa44",
       der::Sequence({Hex("300b0609608648016503040311"), der::BitStringBytes(Bytes(1312, 1))}),
       nullptr, PublicKeyKind::kMlDsa44},
      {"TrailingData", der::Concat({rsa(der::Sequence({rsaOid, der::Null()}), rsaKey), Hex("00")}),
       "x509: malformed subject public key info"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = ParseSubjectPublicKeyInfo(c.der);
    if (c.error) {
      ASSERT_FALSE(key.ok());
      EXPECT_EQ(key.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(key.ok()) << key.error().Message();
    EXPECT_EQ(key->kind, c.kind);
  }
}

TEST(Keys, SamePublicKey) {
  PublicKey a;
  a.kind = PublicKeyKind::kRsa;
  a.rsaModulus = Hex("c5");
  a.rsaExponent = Hex("03");
  // Starts as a full copy, so the changed exponent is the only difference in the second
  // comparison; the modulus alone must not decide.
  PublicKey b = a;
  EXPECT_TRUE(SamePublicKey(a, b));
  b.rsaExponent = Hex("010001");
  EXPECT_FALSE(SamePublicKey(a, b));
  PublicKey other;
  // A default-constructed key does not match even itself, so two keys with no known content are
  // not taken for the same key.
  EXPECT_FALSE(SamePublicKey(other, other));
  PublicKey ed, ml;
  ed.kind = PublicKeyKind::kEd25519;
  ml.kind = PublicKeyKind::kMlDsa44;
  // The raw bytes are made identical so that only the kind can tell the two keys apart.
  ed.raw = ml.raw = Bytes(32, 1);
  EXPECT_FALSE(SamePublicKey(ed, ml));
}

TEST(Keys, Curves) {
  // CurveName gives a C string, so STREQ compares the text where EXPECT_EQ would compare pointers.
  EXPECT_STREQ(CurveName(Curve::kP224), "P-224");
  EXPECT_STREQ(CurveName(Curve::kP521), "P-521");
  EXPECT_EQ(CurveBits(Curve::kP384), 384);
  // The one curve whose size is not a multiple of 8: its scalars take (521 + 7) / 8 = 66 bytes, so
  // byte lengths have to be rounded up.
  EXPECT_EQ(CurveBits(Curve::kP521), 521);
}

// Every proper prefix of every key encoding fails; bit flips never crash.
TEST(Keys, TruncationsAndBitFlips) {
  for (const char* f : {"x509/keys/rsa2048.p8.der", "x509/keys/p521.trad.der",
                        "x509/keys/ed25519.p8.der", "x509/keys/p384.compressed.der"}) {
    SCOPED_TRACE(f);
    Bytes der = ReadFileBytes(TestData(f));
    // The whole file has to parse, or the failing prefixes below would prove nothing.
    ASSERT_TRUE(parseKey(der).ok());
    // Runs from the empty input to one byte short of the full length.
    for (std::size_t n = 0; n < der.size(); ++n)
      ASSERT_FALSE(parseKey(ByteView(der).first(n)).ok()) << n;
    // Flips in the first 200 bytes reach every field but the RSA primes' tails.
    for (std::size_t i = 0; i < std::min<std::size_t>(der.size(), 200); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        // A fresh copy for each flip, so the input is always exactly one bit away from the good
        // key. The result is ignored because some flips may still give a readable key; only a
        // crash counts as a failure.
        Bytes flipped = der;
        flipped[i] ^= static_cast<std::uint8_t>(1 << bit);
        (void)parseKey(flipped);
      }
    }
  }
}

}  // namespace
}  // namespace olvanta::certs
