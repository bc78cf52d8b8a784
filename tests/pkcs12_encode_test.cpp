// The PKCS#12 writer: its structure and settings element by element, and
// that OpenSSL 3 (default provider, no -legacy), Java's keytool, Python's
// cryptography and our own reader all open what it writes.
#include "certs/pkcs/pkcs12_encode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "certs/codec/pem.h"
#include "certs/crypto/cipher.h"
#include "certs/crypto/digest.h"
#include "certs/crypto/mac.h"
#include "certs/der/der.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/read/read.h"
#include "certs/report/protection.h"
#include "output_test_util.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::FirstCertificate;
using olvanta::testing::HavePythonCryptography;
using olvanta::testing::HaveTool;
using olvanta::testing::ReadFileBytes;
using olvanta::testing::RunCommand;
using olvanta::testing::TempDir;
using olvanta::testing::TestData;
using olvanta::testing::WriteFileBytes;

// Hex of OID contents and of fixed encodings, written out independently.
const Bytes kOidData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
const Bytes kOidEncryptedData = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x06};
const Bytes kOidCertBag = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x0C, 0x0A, 0x01, 0x03};
const Bytes kOidShroudedKeyBag = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x0C, 0x0A, 0x01, 0x02};
const Bytes kOidX509Certificate = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x16, 0x01};
const Bytes kOidLocalKeyId = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x15};
// SEQUENCE { OID sha256 } (no parameters).
const Bytes kSha256NoParams = {0x30, 0x0B, 0x06, 0x09, 0x60, 0x86, 0x48,
                               0x01, 0x65, 0x03, 0x04, 0x02, 0x01};

// One certificate chain with the private key of its leaf. Each test loads one of these and later
// compares what comes out of the PFX with these same objects.
struct Material {
  KeyPtr key;
  CertPtr leaf, inter, root;
};

// Reads one fixture set, where kind names the directory under convert/ and so the key type. The
// key file is parsed with an empty password, and its first key is the one taken.
Material Load(const std::string& kind) {
  const std::string dir = "convert/" + kind + "/";
  Material m;
  auto key = Parse(ReadFileBytes(TestData(dir + "leaf.key")), "");
  EXPECT_TRUE(key.ok());
  m.key = key->keys.at(0);
  m.leaf = FirstCertificate(dir + "leaf.pem");
  m.inter = FirstCertificate(dir + "inter.pem");
  m.root = FirstCertificate(dir + "root.pem");
  return m;
}

// Writes the PFX with the extra certificates in the order intermediate, root. ExpectCertBags and
// the interop tests count on that order. A failed encoding is reported here and gives empty bytes,
// because a helper that returns a value cannot use ASSERT.
Bytes Encode(const Material& m, const std::string& password, bool compat = false) {
  auto pfx = compat ? EncodePkcs12Compat(*m.key, *m.leaf, {m.inter, m.root}, password)
                    : EncodePkcs12(*m.key, *m.leaf, {m.inter, m.root}, password);
  EXPECT_TRUE(pfx.ok()) << pfx.error().Message();
  return pfx.ok() ? *pfx : Bytes();
}

Bytes Tlv(std::uint8_t tag, ByteView contents) {
  return der::Tlv(tag, contents);
}

// Unwraps der::Reader results inside a test: ASSERT-like, but usable in
// value position.
template <class T>
T Must(Result<T> r) {
  // ASSERT macros return from a void function, so they do not work where a value must be produced.
  // With no value to hand back, the process is aborted after the failure is recorded, and the
  // tests after it do not run either.
  if (!r.ok()) {
    ADD_FAILURE() << r.error().Message();
    std::abort();
  }
  return std::move(r).value();
}

// ContentInfo { contentType, [0] EXPLICIT content }: checks the type,
// answers the content's complete encoding.
ByteView ContentOf(der::Reader& r, const Bytes& type) {
  // Consumes one whole ContentInfo from r, so two calls in a row read two neighbours in order. The
  // answer is a view and owns nothing: the buffer under the reader has to outlive it.
  der::Reader ci = Must(r.ReadNested(der::kSequence));
  EXPECT_TRUE(Equal(Must(ci.ReadOid()), type));
  der::Reader wrapper = Must(ci.ReadNested(der::ContextConstructed(0)));
  // The full encoding is kept, tag and length included, so the caller can put a new Reader on it
  // and check the inner tag as well.
  ByteView content = Must(wrapper.ReadAny()).full;
  EXPECT_TRUE(wrapper.AtEnd() && ci.AtEnd());
  return content;
}

// The two fields of the PBES2 identifier that change from run to run. The remaining bytes are
// constant and are compared literally.
struct Pbes2Found {
  Bytes salt, iv;
};

// The PBES2 AlgorithmIdentifier must be exactly
//   SEQ { pbes2, SEQ { SEQ { pbkdf2, SEQ { OCTET STRING salt(16), INTEGER 2048,
//                                           SEQ { hmacWithSHA256, NULL } } },
//                      SEQ { aes256-CBC, OCTET STRING iv(16) } } }
Pbes2Found CheckPbes2(der::Reader& r) {
  // The identifier is 32 bytes of prefix, 16 of salt, 33 of middle and 16 of IV, which makes 97.
  // The outer length byte 0x5f is 95, plus 2 for tag and length. Comparing whole stretches also
  // shows that no optional field is there: the iteration count is followed directly by the PRF,
  // with no key length between them.
  const der::Element alg = Must(r.ReadElement(der::kSequence));
  // Pull out salt and IV at their fixed offsets, then compare the whole.
  const ByteView all = alg.full;
  Pbes2Found f;
  const Bytes prefix = {0x30, 0x5f, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01,
                        0x05, 0x0d, 0x30, 0x52, 0x30, 0x31, 0x06, 0x09, 0x2a, 0x86, 0x48,
                        0x86, 0xf7, 0x0d, 0x01, 0x05, 0x0c, 0x30, 0x24, 0x04, 0x10};
  EXPECT_EQ(all.size(), 97u);
  // The slices below use fixed offsets that hold for 97 bytes only, so a different length has to
  // stop here and cannot just be recorded.
  if (all.size() != 97) std::abort();
  EXPECT_TRUE(Equal(all.subspan(0, prefix.size()), prefix)) << HexLower(all);
  f.salt = ToBytes(all.subspan(prefix.size(), 16));
  const Bytes middle = {0x02, 0x02, 0x08, 0x00,                                      // 2048
                        0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d,  // hmacWith
                        0x02, 0x09, 0x05, 0x00,                                      // SHA256, NULL
                        0x30, 0x1d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03,  // aes256-
                        0x04, 0x01, 0x2a, 0x04, 0x10};                               // CBC, IV
  // The middle begins at 32 + 16 = 48 and ends at 81, which leaves the last 16 bytes for the IV.
  EXPECT_TRUE(Equal(all.subspan(prefix.size() + 16, middle.size()), middle)) << HexLower(all);
  f.iv = ToBytes(all.subspan(prefix.size() + 16 + middle.size()));
  EXPECT_EQ(f.iv.size(), 16u);
  return f;
}

// PBES2 takes the password as its plain UTF-8 bytes. The MAC and the 3DES scheme take the
// BMPString form instead, so the two must not be swapped.
SecretBytes Decrypt(const Pbes2Found& p, const std::string& password, ByteView ciphertext) {
  // The count 2048 can be a constant because CheckPbes2 has already compared it with the file. The
  // 32 bytes are the key size of AES-256.
  SecretBytes key =
      Must(crypto::Pbkdf2(crypto::Hash::kSha256, AsBytes(password), p.salt, 2048, 32));
  return Must(crypto::Decrypt(crypto::Cipher::kAes256Cbc, key.view(), p.iv, ciphertext));
}

// SET { SEQ { localKeyId, SET { OCTET STRING sha1(cert) } } }
Bytes LocalKeyIdSet(const Certificate& cert) {
  // The hash covers the whole DER certificate. With 20 hash bytes the inner SET takes 24 bytes and
  // the OID 11, so the SEQUENCE holds 35 and the finished attribute set is 39 bytes long.
  const auto sha1 = crypto::Sha1(cert.Der());
  Bytes attr = Tlv(der::kOid, kOidLocalKeyId);
  Append(attr, Tlv(der::kSet, Tlv(der::kOctetString, sha1)));
  return Tlv(der::kSet, Tlv(der::kSequence, attr));
}

// SafeBag { bagId, [0] value, attributes }: checks id and attributes,
// answers the value's complete encoding.
ByteView ReadBag(der::Reader& r, const Bytes& id, const Bytes& attributes) {
  // Moves r past one bag, so the caller reads the bags of a safe by calling this once for each. A
  // bag with another id or other attributes is reported, and reading goes on.
  der::Reader bag = Must(r.ReadNested(der::kSequence));
  EXPECT_TRUE(Equal(Must(bag.ReadOid()), id));
  der::Reader wrapper = Must(bag.ReadNested(der::ContextConstructed(0)));
  ByteView value = Must(wrapper.ReadAny()).full;
  EXPECT_TRUE(wrapper.AtEnd());
  // The attribute SET is read even when nothing is in it, so a bag that leaves the field out does
  // not pass. Certificates without attributes must carry an empty SET, the two bytes 31 00.
  EXPECT_TRUE(Equal(Must(bag.ReadElement(der::kSet)).full, attributes));
  EXPECT_TRUE(bag.AtEnd()) << "no other bag field";
  return value;
}

// The safe of certificate bags: leaf (with its local key identifier),
// intermediate and root, each an x509Certificate.
void ExpectCertBags(const SecretBytes& certSafe, const Material& m) {
  // The reader only looks into certSafe, so the decrypted buffer must stay alive while the bags
  // are read.
  der::Reader certBags = Must(der::Reader(certSafe.view()).ReadNested(der::kSequence));
  const Bytes emptySet = {0x31, 0x00};
  // The order is part of the check: the bags are read one after another and matched by position.
  // Only the leaf has an identifier, since it is the certificate that belongs to the key.
  const std::pair<CertPtr, Bytes> expected[] = {
      {m.leaf, LocalKeyIdSet(*m.leaf)}, {m.inter, emptySet}, {m.root, emptySet}};
  for (const auto& [cert, attributes] : expected) {
    der::Reader bag(ReadBag(certBags, kOidCertBag, attributes));
    // ReadBag answers the complete value, so its SEQUENCE has to be opened here before the
    // certificate type and the wrapped certificate can be read.
    der::Reader value = Must(bag.ReadNested(der::kSequence));
    EXPECT_TRUE(Equal(Must(value.ReadOid()), kOidX509Certificate));
    der::Reader wrapper = Must(value.ReadNested(der::ContextConstructed(0)));
    EXPECT_TRUE(Equal(Must(wrapper.ReadOctetString()), cert->Der()));
    EXPECT_TRUE(wrapper.AtEnd() && value.AtEnd());
  }
  // Nothing may follow the third bag, so a duplicated or additional certificate fails here.
  EXPECT_TRUE(certBags.AtEnd());
}

// The decrypted key is the PKCS#8 that OpenSSL writes for this key.
void ExpectOpenSslPkcs8(const SecretBytes& pkcs8) {
  // The reference file is the RSA one, so this check fits only material loaded as "rsa". The
  // ASSERT below leaves just this helper, and the calling test carries on.
  const auto reference =
      codec::FindPemBlocks(ReadFileBytes(TestData("convert/rsa/leaf.pkcs8.pem")));
  ASSERT_EQ(reference.size(), 1u);
  EXPECT_EQ(ToBytes(pkcs8.view()), reference[0].data);
}

// The password as a NUL-terminated BMPString (ASCII passwords only).
Bytes BmpPassword(const std::string& password) {
  Bytes bmp;
  // Each character becomes two bytes, high byte first, and two zero bytes close the string. "ab"
  // gives 00 61 00 62 00 00, and the 15 characters of "structure-check" give 32 bytes.
  for (char c : password)
    Append(bmp, Bytes{0, static_cast<std::uint8_t>(c)});
  Append(bmp, Bytes{0, 0});
  return bmp;
}

// Takes the file apart from the outside in. Every reader moves forward as it is used, so the order
// of the reads is itself the check of the field order, and each AtEnd shows that no further field
// follows.
TEST(Pkcs12Encode, StructureAndSettings) {
  const Material m = Load("rsa");
  const std::string password = "structure-check";
  const Bytes pfx = Encode(m, password);

  der::Reader top(pfx);
  der::Reader seq = Must(top.ReadNested(der::kSequence));
  EXPECT_TRUE(top.AtEnd());
  EXPECT_EQ(Must(seq.ReadInt64()), 3);
  der::Reader authSafeOctets(ContentOf(seq, kOidData));
  // These are the contents of the OCTET STRING without its tag and length. The MAC below is
  // computed over exactly these bytes, so using the full encoding would give another value.
  const ByteView authSafe = Must(authSafeOctets.ReadOctetString());

  // MacData { DigestInfo { SHA-256, digest(32) }, salt(16), 2048 }.
  der::Reader macData = Must(seq.ReadNested(der::kSequence));
  EXPECT_TRUE(seq.AtEnd());
  der::Reader digestInfo = Must(macData.ReadNested(der::kSequence));
  EXPECT_TRUE(Equal(Must(digestInfo.ReadElement(der::kSequence)).full, kSha256NoParams));
  const ByteView mac = Must(digestInfo.ReadOctetString());
  const ByteView macSalt = Must(macData.ReadOctetString());
  // The salt size is checked here because the MAC would verify with a salt of any length.
  EXPECT_EQ(macSalt.size(), 16u);
  EXPECT_EQ(Must(macData.ReadInt64()), 2048);
  EXPECT_TRUE(macData.AtEnd());
  // The MAC: appendix B.2 key (SHA-256, ID 3) from the BMPString password.
  const Bytes bmp = BmpPassword(password);
  SecretBytes macKey = Must(crypto::Pkcs12Kdf(crypto::Hash::kSha256, bmp, macSalt, 2048, 3, 32));
  // Recomputing the MAC proves more than its length does: it ties together the password form, the
  // salt, the count and the bytes covered.
  EXPECT_EQ(Must(crypto::Hmac(crypto::Hash::kSha256, macKey.view(), authSafe)), ToBytes(mac));

  // AuthenticatedSafe: encryptedData (certificates), then data (key).
  der::Reader safes = Must(der::Reader(authSafe).ReadNested(der::kSequence));
  der::Reader encData(ContentOf(safes, kOidEncryptedData));
  // This ContentInfo is plain data because the key bag inside it is encrypted on its own. The
  // certificates have no such layer of their own, so their whole safe is encrypted.
  der::Reader keyData(ContentOf(safes, kOidData));
  EXPECT_TRUE(safes.AtEnd());

  der::Reader ed = Must(encData.ReadNested(der::kSequence));
  // EncryptedData carries version 0, while the outer PFX carries version 3.
  EXPECT_EQ(Must(ed.ReadInt64()), 0);
  der::Reader eci = Must(ed.ReadNested(der::kSequence));
  EXPECT_TRUE(Equal(Must(eci.ReadOid()), kOidData));
  // Reading the algorithm moves eci on to the ciphertext, so this has to come before the read of
  // the [0] field.
  const Pbes2Found certEnc = CheckPbes2(eci);
  // The [0] tag is implicit and primitive: it replaces the OCTET STRING tag, and its contents are
  // the ciphertext itself with no inner header to strip.
  const ByteView certCipher = Must(eci.Read(der::ContextPrimitive(0)));
  EXPECT_TRUE(eci.AtEnd() && ed.AtEnd());
  const SecretBytes certSafe = Decrypt(certEnc, password, certCipher);

  ExpectCertBags(certSafe, m);

  // The key safe: one shrouded key bag with the same local key identifier.
  const ByteView keySafe = Must(keyData.ReadOctetString());
  der::Reader keyBags = Must(der::Reader(keySafe).ReadNested(der::kSequence));
  // The key bag must have the same attribute bytes as the leaf's certificate bag, because readers
  // pair a key with its certificate by this identifier.
  der::Reader bag(ReadBag(keyBags, kOidShroudedKeyBag, LocalKeyIdSet(*m.leaf)));
  EXPECT_TRUE(keyBags.AtEnd());
  // The bag value is an algorithm identifier followed by an OCTET STRING of ciphertext. That
  // string keeps its ordinary tag, unlike the certificate ciphertext above.
  der::Reader shrouded = Must(bag.ReadNested(der::kSequence));
  const Pbes2Found keyEnc = CheckPbes2(shrouded);
  const SecretBytes pkcs8 = Decrypt(keyEnc, password, Must(shrouded.ReadOctetString()));
  EXPECT_TRUE(shrouded.AtEnd());
  ExpectOpenSslPkcs8(pkcs8);

  // Five distinct random values: two salts and IVs, the MAC salt.
  const std::set<Bytes> randoms = {certEnc.salt, certEnc.iv, keyEnc.salt, keyEnc.iv,
                                   ToBytes(macSalt)};
  // A set drops duplicates, so one salt used for both encryptions would leave 4 entries and fail.
  EXPECT_EQ(randoms.size(), 5u);
}

// pbeWithSHAAnd3-KeyTripleDES-CBC with pkcs-12PbeParams must be exactly
//   SEQ { OID 1.2.840.113549.1.12.1.3, SEQ { OCTET STRING salt(16), INTEGER 2048 } };
// answers the salt.
Bytes Check3Des(der::Reader& r) {
  // The length is 18 + 16 + 4 = 38 bytes, which agrees with the length byte 0x24 (36) plus its
  // header of 2. No IV is stored in the file, since it is derived together with the key.
  const ByteView all = Must(r.ReadElement(der::kSequence)).full;
  const Bytes prefix = {0x30, 0x24, 0x06, 0x0a, 0x2a, 0x86, 0x48, 0x86, 0xf7,
                        0x0d, 0x01, 0x0c, 0x01, 0x03, 0x30, 0x16, 0x04, 0x10};
  const Bytes suffix = {0x02, 0x02, 0x08, 0x00};
  EXPECT_EQ(all.size(), prefix.size() + 16 + suffix.size()) << HexLower(all);
  // As with PBES2, the fixed offsets below are meaningful for this one length only.
  if (all.size() != prefix.size() + 16 + suffix.size()) std::abort();
  EXPECT_TRUE(Equal(all.subspan(0, prefix.size()), prefix)) << HexLower(all);
  EXPECT_TRUE(Equal(all.subspan(prefix.size() + 16), suffix)) << HexLower(all);
  return ToBytes(all.subspan(prefix.size(), 16));
}

// Key and IV by appendix B.2 with SHA-1 (IDs 1 and 2) from the BMPString.
SecretBytes Decrypt3Des(ByteView bmp, ByteView salt, ByteView ciphertext) {
  // Three DES keys of 8 bytes make 24, and the IV is one 8-byte block. Both come from the same
  // password and salt, and only the ID keeps them apart.
  SecretBytes key = Must(crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmp, salt, 2048, 1, 24));
  SecretBytes iv = Must(crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmp, salt, 2048, 2, 8));
  return Must(crypto::Decrypt(crypto::Cipher::kDesEde3Cbc, key.view(), iv.view(), ciphertext));
}

// The compatible form: the same bags as the default one, both encryptions
// 3DES under their own salts, the MAC HMAC-SHA-1 with a SHA-1 DigestInfo
// that carries NULL parameters.
TEST(Pkcs12Encode, CompatStructureAndSettings) {
  // RSA again, because the decrypted key is compared with the RSA reference file.
  const Material m = Load("rsa");
  const std::string password = "structure-check";
  const Bytes pfx = Encode(m, password, true);
  const Bytes bmp = BmpPassword(password);

  der::Reader top(pfx);
  der::Reader seq = Must(top.ReadNested(der::kSequence));
  EXPECT_EQ(Must(seq.ReadInt64()), 3);
  der::Reader authSafeOctets(ContentOf(seq, kOidData));
  const ByteView authSafe = Must(authSafeOctets.ReadOctetString());
  der::Reader macData = Must(seq.ReadNested(der::kSequence));
  EXPECT_TRUE(seq.AtEnd() && top.AtEnd());
  der::Reader digestInfo = Must(macData.ReadNested(der::kSequence));
  const Bytes sha1WithNull = {0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00};
  // The whole identifier is compared, so leaving out the NULL fails here just as adding one would
  // fail in the SHA-256 test.
  EXPECT_TRUE(Equal(Must(digestInfo.ReadElement(der::kSequence)).full, sha1WithNull));
  const ByteView mac = Must(digestInfo.ReadOctetString());
  const ByteView macSalt = Must(macData.ReadOctetString());
  EXPECT_EQ(macSalt.size(), 16u);
  EXPECT_EQ(Must(macData.ReadInt64()), 2048);
  // The MAC key is as long as the digest output: 20 bytes for SHA-1, where the default form uses
  // 32.
  SecretBytes macKey = Must(crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmp, macSalt, 2048, 3, 20));
  EXPECT_EQ(Must(crypto::Hmac(crypto::Hash::kSha1, macKey.view(), authSafe)), ToBytes(mac));

  der::Reader safes = Must(der::Reader(authSafe).ReadNested(der::kSequence));
  der::Reader encData(ContentOf(safes, kOidEncryptedData));
  der::Reader keyData(ContentOf(safes, kOidData));
  EXPECT_TRUE(safes.AtEnd());
  der::Reader ed = Must(encData.ReadNested(der::kSequence));
  EXPECT_EQ(Must(ed.ReadInt64()), 0);
  der::Reader eci = Must(ed.ReadNested(der::kSequence));
  EXPECT_TRUE(Equal(Must(eci.ReadOid()), kOidData));
  // The salt has to be read first, as it stands before the ciphertext and the key is derived from
  // it.
  const Bytes certSalt = Check3Des(eci);
  const SecretBytes certSafe = Decrypt3Des(bmp, certSalt, Must(eci.Read(der::ContextPrimitive(0))));
  ExpectCertBags(certSafe, m);

  const ByteView keySafe = Must(keyData.ReadOctetString());
  der::Reader keyBags = Must(der::Reader(keySafe).ReadNested(der::kSequence));
  der::Reader bag(ReadBag(keyBags, kOidShroudedKeyBag, LocalKeyIdSet(*m.leaf)));
  der::Reader shrouded = Must(bag.ReadNested(der::kSequence));
  const Bytes keySalt = Check3Des(shrouded);
  const SecretBytes pkcs8 = Decrypt3Des(bmp, keySalt, Must(shrouded.ReadOctetString()));
  ExpectOpenSslPkcs8(pkcs8);
  // Three values and not five, because the 3DES IVs follow from the salts. Two equal encryption
  // salts would therefore also repeat the key and the IV.
  EXPECT_EQ((std::set<Bytes>{certSalt, keySalt, ToBytes(macSalt)}).size(), 3u);
}

TEST(Pkcs12Encode, EveryRunIsFresh) {
  // Salts and IVs have fixed lengths, so two runs over the same input agree in size and differ in
  // content. A constant salt in just one place would still pass here, but it fails the literal
  // checks of distinct values above only if it equals another.
  const Material m = Load("ec");
  const Bytes a = Encode(m, "same password"), b = Encode(m, "same password");
  EXPECT_EQ(a.size(), b.size());
  EXPECT_NE(a, b);
}

TEST(Pkcs12Encode, Errors) {
  const Material m = Load("ec");
  // U+1F600 needs a surrogate pair, which UCS-2 cannot hold.
  auto wide = EncodePkcs12(*m.key, *m.leaf, {}, "password\xF0\x9F\x98\x80");
  // The ASSERT guards the next line, since there is an error to read only when encoding failed.
  ASSERT_FALSE(wide.ok());
  EXPECT_EQ(wide.error().Message(),
            "pkcs12: string contains characters that cannot be encoded in UCS-2");
  // U+FFFF and U+00E9 are in the BMP.
  EXPECT_TRUE(EncodePkcs12(*m.key, *m.leaf, {}, "\xEF\xBF\xBF\xC3\xA9").ok());
  // A key type known by name and OID but not supported by the writer. The message is expected to
  // show the name and not the OID.
  const PrivateKey other(OtherPrivateKey{"X25519", "1.3.101.110"});
  auto unsupported = EncodePkcs12(other, *m.leaf, {}, "password");
  ASSERT_FALSE(unsupported.ok());
  EXPECT_EQ(unsupported.error().Message(), "unsupported private key type X25519");
}

// One file to hand to the independent readers: a key kind, and the
// default or the compatible form.
struct InteropCase {
  std::string kind;  // "rsa", "ec", "ed25519"
  bool compat;       // EncodePkcs12Compat instead of EncodePkcs12
};

// What independent readers make of the file, for each key kind and form.
class Pkcs12Interop : public ::testing::TestWithParam<InteropCase> {
 protected:
  // The material must be loaded before it is encoded. The test framework builds a new fixture for
  // each test, so each one writes its own file with fresh salts, and the file on disk holds the
  // same bytes as pfx_.
  void SetUp() override {
    m_ = Load(kind());
    pfx_ = Encode(m_, password_, compat());
    WriteFileBytes(dir_ / "out.pfx", pfx_);
  }
  std::string pfxPath() const { return dir_ / "out.pfx"; }
  const std::string& kind() const { return GetParam().kind; }
  bool compat() const { return GetParam().compat; }

  // "pässwörd-ünïcode": 16 characters, several of two bytes in UTF-8.
  const std::string password_ =
      "p\xC3\xA4ssw\xC3\xB6rd-\xC3\xBCn\xC3\xAF"
      "code";
  Material m_;
  Bytes pfx_;
  TempDir dir_;
};

// Certificates are compared byte for byte and in order. The key is checked through its public
// half, which works the same way for all three key kinds.
TEST_P(Pkcs12Interop, OurReader) {
  auto chain = DecodePkcs12Chain(pfx_, password_);
  ASSERT_TRUE(chain.ok()) << chain.error().Message();
  EXPECT_TRUE(Equal(chain->certificate->Der(), m_.leaf->Der()));
  ASSERT_EQ(chain->caCertificates.size(), 2u);
  EXPECT_TRUE(Equal(chain->caCertificates[0]->Der(), m_.inter->Der()));
  EXPECT_TRUE(Equal(chain->caCertificates[1]->Der(), m_.root->Der()));
  EXPECT_TRUE(SamePublicKey(chain->key->Public(), m_.leaf->PublicKeyValue()));
  // A wrong password must give the specific password error, so that callers can tell it from a
  // damaged file.
  auto wrong = DecodePkcs12Chain(pfx_, "wrong password");
  ASSERT_FALSE(wrong.ok());
  EXPECT_TRUE(wrong.error().Is(ErrDecryptionPasswordIncorrect));
}

// The lines of `openssl pkcs12 -info` that name the protection of each form.
std::vector<std::string> OpenSslProtectionLines(bool compat) {
  // Each line is searched for literally. A change of the writer's iteration count, digest or
  // cipher has to be made here too, besides the byte patterns in CheckPbes2 and Check3Des. The MAC
  // lengths 20 and 32 are the digest sizes of SHA-1 and SHA-256.
  if (compat)
    return {
        "MAC: sha1, Iteration 2048",
        "MAC length: 20, salt length: 16",
        "PKCS7 Encrypted data: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048",
        "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048",
    };
  return {
      "MAC: sha256, Iteration 2048",
      "MAC length: 32, salt length: 16",
      "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
      "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
  };
}

// OpenSSL 3 reads both forms with its default provider alone; the
// compatible form also with -legacy, as older scripts call it.
TEST_P(Pkcs12Interop, OpenSslWithAndWithoutLegacy) {
  if (!HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  // With -nodes the key is printed unencrypted, which is why its block is later expected to be
  // labelled PRIVATE KEY.
  std::vector<std::vector<std::string>> runs = {
      {"openssl", "pkcs12", "-in", pfxPath(), "-info", "-nodes", "-passin", "pass:" + password_}};
  if (compat()) {
    // The second run is a copy of the first with one more argument, so the compatible form is read
    // twice and the default form once.
    runs.push_back(runs.front());
    runs.back().push_back("-legacy");
  }
  for (const auto& args : runs) {
    auto legacy = RunCommand(args);
    ASSERT_EQ(legacy.exitCode, 0) << legacy.err;
    // OpenSSL prints the -info lines on standard error and the PEM blocks on standard output, so
    // the two are searched separately.
    for (const std::string& line : OpenSslProtectionLines(compat()))
      EXPECT_NE(legacy.err.find(line), std::string::npos) << line << "\n" << legacy.err;
  }
  auto r = RunCommand(runs.front());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The writer is given no name for the entry, so none may turn up in the output.
  EXPECT_EQ(r.out.find("friendlyName"), std::string::npos);

  const auto blocks = codec::FindPemBlocks(AsBytes(r.out));
  // Three certificates and one key. OpenSSL prints them in file order, and the certificate safe
  // comes before the key safe, so the key is block 3.
  ASSERT_EQ(blocks.size(), 4u) << r.out;
  EXPECT_EQ(blocks[0].data, ToBytes(m_.leaf->Der()));
  EXPECT_EQ(blocks[1].data, ToBytes(m_.inter->Der()));
  EXPECT_EQ(blocks[2].data, ToBytes(m_.root->Der()));
  EXPECT_EQ(blocks[3].label, "PRIVATE KEY");
  // The key is the certificate's.
  WriteFileBytes(dir_ / "key.pem", AsBytes(codec::EncodePemBlock("PRIVATE KEY", blocks[3].data)));
  // Private keys of different kinds are awkward to compare directly, so the public key derived
  // from the private one is set against the one in the certificate, both as PEM text.
  auto keyPub = RunCommand({"openssl", "pkey", "-in", dir_ / "key.pem", "-pubout"});
  auto certPub = RunCommand(
      {"openssl", "x509", "-in", TestData("convert/" + kind() + "/leaf.pem"), "-noout", "-pubkey"});
  ASSERT_EQ(keyPub.exitCode, 0) << keyPub.err;
  EXPECT_EQ(keyPub.out, certPub.out);
  // The leaf and the key carry the same localKeyID: SHA-1 of the leaf.
  std::string keyId;
  // OpenSSL separates the identifier's bytes with spaces. Formatting one byte at a time lets the
  // loop put the spaces in, so that bytes 01 and AB give "01 AB".
  for (std::uint8_t b : crypto::Sha1(m_.leaf->Der()))
    keyId += (keyId.empty() ? "" : " ") + HexColon(ByteView(&b, 1));
  std::size_t at = 0;
  int found = 0;
  // After a hit the position moves on by one, otherwise the same place would be found for ever.
  while ((at = r.out.find("localKeyID: " + keyId, at)) != std::string::npos) {
    ++found;
    ++at;
  }
  EXPECT_EQ(found, 2) << keyId << "\n" << r.out;

  auto wrong = RunCommand(
      {"openssl", "pkcs12", "-in", pfxPath(), "-nokeys", "-passin", "pass:wrong-password"});
  // The message matters as much as the exit code: it shows that the MAC is what turned the
  // password down.
  EXPECT_NE(wrong.exitCode, 0);
  EXPECT_NE(wrong.err.find("Mac verify error"), std::string::npos) << wrong.err;
}

TEST_P(Pkcs12Interop, Keytool) {
  if (!HaveTool("keytool")) GTEST_SKIP() << "keytool missing";
  // An ASCII password: keytool's command line decoding is locale-bound.
  const std::string password = "keytool-pass";
  // A second file beside out.pfx, written from the same material with the other password. pfx_ and
  // password_ stay as SetUp left them.
  WriteFileBytes(dir_ / "ascii.pfx", Encode(m_, password, compat()));
  auto r = RunCommand({"keytool", "-list", "-v", "-storetype", "PKCS12", "-keystore",
                       dir_ / "ascii.pfx", "-storepass", password});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  // One entry with a chain of three means that the CA certificates were attached to the key, and
  // not listed as entries of their own.
  EXPECT_NE(r.out.find("Your keystore contains 1 entry"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Entry type: PrivateKeyEntry"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Certificate chain length: 3"), std::string::npos) << r.out;
  const std::string names[] = {"CN=" + kind() + ".example.test",
                               "CN=" + kind() + " Intermediate CA", "CN=" + kind() + " Root CA"};
  std::size_t at = 0;
  for (const std::string& n : names) {
    // Each search starts at the previous hit, so the names must appear in chain order. Once a name
    // is missing, at is npos and the names after it fail as well.
    at = r.out.find("Owner: " + n, at);
    EXPECT_NE(at, std::string::npos) << n << " in chain order\n" << r.out;
  }
}

TEST_P(Pkcs12Interop, PythonCryptography) {
  if (!HavePythonCryptography()) GTEST_SKIP() << "python3 with cryptography missing";
  // The script itself asserts that key and certificate belong together, and a failed assertion
  // ends it with a nonzero exit code. It then prints one line of hex for each certificate, leaf
  // first.
  auto r = RunCommand(
      {"python3", "-c",
       "import sys\n"
       "from cryptography.hazmat.primitives.serialization import pkcs12, Encoding, PublicFormat\n"
       "pw, path = sys.argv[1].encode(), sys.argv[2]\n"
       "key, cert, extra = pkcs12.load_key_and_certificates(open(path, 'rb').read(), pw)\n"
       "spki = lambda k: k.public_bytes(Encoding.DER, PublicFormat.SubjectPublicKeyInfo)\n"
       "assert spki(key.public_key()) == spki(cert.public_key())\n"
       "for c in [cert] + extra: print(c.public_bytes(Encoding.DER).hex())\n",
       password_, pfxPath()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Comparing the entire output checks the number of certificates along with their order and
  // contents.
  EXPECT_EQ(r.out, HexLower(m_.leaf->Der()) + "\n" + HexLower(m_.inter->Der()) + "\n" +
                       HexLower(m_.root->Der()) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, Pkcs12Interop,
                         ::testing::Values(InteropCase{"rsa", false}, InteropCase{"ec", false},
                                           InteropCase{"ed25519", false}, InteropCase{"rsa", true},
                                           InteropCase{"ec", true}, InteropCase{"ed25519", true}),
                         [](const auto& info) {
                           // Gives test names such as rsa and rsaCompat. The suffix keeps the two
                           // forms of one key kind apart, since parameter names must be unique
                           // within a suite.
                           return info.param.kind + (info.param.compat ? "Compat" : "");
                         });

// --- The protection shown for files of other makers ---------------------------

// How `openssl pkcs12 -info` words one encryption, e.g. "PBES2, PBKDF2,
// AES-256-CBC, Iteration 2048, PRF hmacWithSHA256" or
// "pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048".
std::string OpenSslEncryption(const PbeScheme& s) {
  // For 2048 iterations this gives ", Iteration 2048", which stands at the end for the PKCS#12
  // schemes and before the PRF for PBES2.
  const std::string iterations = ", Iteration " + std::to_string(s.iterations);
  // These schemes all derive their key with SHA-1, so the cipher alone decides the name and s.prf
  // is not looked at.
  if (s.kind == PbeScheme::Kind::kPkcs12Pbe) {
    switch (s.cipher) {
      case crypto::Cipher::kDesEde3Cbc:
        return "pbeWithSHA1And3-KeyTripleDES-CBC" + iterations;
      case crypto::Cipher::kRc2Cbc40:
        return "pbeWithSHA1And40BitRC2-CBC" + iterations;
      case crypto::Cipher::kRc2Cbc128:
        return "pbeWithSHA1And128BitRC2-CBC" + iterations;
      default:
        // This text is in no line that OpenSSL prints for an encryption, so an unexpected cipher
        // makes the comparison fail.
        return "?";
    }
  }
  // The last arm takes every cipher not named before it, and the PRF choice below does the same
  // with SHA-256.
  const char* cipher = s.cipher == crypto::Cipher::kAes128Cbc   ? "AES-128-CBC"
                       : s.cipher == crypto::Cipher::kAes192Cbc ? "AES-192-CBC"
                                                                : "AES-256-CBC";
  const char* prf = s.prf == crypto::Hash::kSha1     ? "hmacWithSHA1"
                    : s.prf == crypto::Hash::kSha512 ? "hmacWithSHA512"
                                                     : "hmacWithSHA256";
  return std::string("PBES2, PBKDF2, ") + cipher + iterations + ", PRF " + prf;
}

// One maker of a PFX from the rsa chain fixture, run in `dir`; answers the
// path of the file it wrote under `password`.
struct Maker {
  // The name is more than a label: it becomes the test name, and its beginning, "Keytool" or
  // "Python", decides which tool must be installed for the test to run.
  const char* name;
  // Failures inside are recorded with EXPECT and a path is returned all the same, so the caller
  // has to look for a recorded failure before using the file.
  std::function<std::string(const std::filesystem::path& dir, const std::string& password)> make;
  // The line shown for it, where the maker's defaults are fixed (nullptr for
  // keytool and Python, whose defaults move between releases).
  const char* summary = nullptr;
};

std::string OpenSslExport(const std::filesystem::path& dir, const std::string& password,
                          bool legacy) {
  const std::string chain = dir / "chain.pem";
  // The -certfile option takes a single file, so intermediate and root are joined into one. PEM
  // blocks can simply be placed one after another.
  WriteFileBytes(chain, [] {
    Bytes b = ReadFileBytes(TestData("convert/rsa/inter.pem"));
    Append(b, ReadFileBytes(TestData("convert/rsa/root.pem")));
    return b;
  }());
  // The two forms get different file names, so both can be written into one directory.
  const std::string out = dir / (legacy ? "openssl-legacy.p12" : "openssl.p12");
  std::vector<std::string> args = {"openssl",
                                   "pkcs12",
                                   "-export",
                                   "-in",
                                   TestData("convert/rsa/leaf.pem"),
                                   "-inkey",
                                   TestData("convert/rsa/leaf.key"),
                                   "-certfile",
                                   chain,
                                   "-out",
                                   out,
                                   "-passout",
                                   "pass:" + password};
  // In OpenSSL 3 this option brings back the older default algorithms, so the reader also meets
  // schemes other than PBES2.
  if (legacy) args.push_back("-legacy");
  auto r = RunCommand(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// The script unpacks its arguments by position, so their order must match the call in
// PythonExport. The compat mode asks for 50000 rounds, which shows that the count is read from the
// file and not assumed to be 2048.
const char* const kPythonMake =
    "import sys\n"
    "from cryptography import x509\n"
    "from cryptography.hazmat.primitives import hashes, serialization\n"
    "from cryptography.hazmat.primitives.serialization import pkcs12\n"
    "leaf, key, inter, root, out, pw, mode = sys.argv[1:]\n"
    "load = lambda p: x509.load_pem_x509_certificate(open(p, 'rb').read())\n"
    "k = serialization.load_pem_private_key(open(key, 'rb').read(), None)\n"
    "if mode == 'compat':\n"
    "    enc = (serialization.PrivateFormat.PKCS12.encryption_builder().kdf_rounds(50000)\n"
    "           .key_cert_algorithm(pkcs12.PBES.PBESv1SHA1And3KeyTripleDESCBC)\n"
    "           .hmac_hash(hashes.SHA1()).build(pw.encode()))\n"
    "else:\n"
    "    enc = serialization.BestAvailableEncryption(pw.encode())\n"
    "data = pkcs12.serialize_key_and_certificates(b'leaf', k, load(leaf), [load(inter), "
    "load(root)], enc)\n"
    "open(out, 'wb').write(data)\n";

std::string PythonExport(const std::filesystem::path& dir, const std::string& password,
                         const char* mode) {
  const std::string out = dir / (std::string("python-") + mode + ".p12");
  // Only the mode "compat" is special to the script. Any other word selects the library's best
  // available encryption.
  auto r = RunCommand({"python3", "-c", kPythonMake, TestData("convert/rsa/leaf.pem"),
                       TestData("convert/rsa/leaf.key"), TestData("convert/rsa/inter.pem"),
                       TestData("convert/rsa/root.pem"), out, password, mode});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

class Pkcs12ProtectionInterop : public ::testing::TestWithParam<Maker> {};

// What our reader keeps as the protection of a file made by another tool is
// what `openssl pkcs12 -info` prints for the same file: the MAC digest and
// iterations, the certificate safe's and the key bag's schemes.
TEST_P(Pkcs12ProtectionInterop, MatchesOpenSslInfo) {
  const Maker& maker = GetParam();
  // OpenSSL is needed for every maker, because its description of the file is what the result is
  // compared with.
  if (!HaveTool("openssl")) GTEST_SKIP() << "openssl missing";
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
  if (std::string(maker.name).rfind("Keytool", 0) == 0 && !HaveTool("keytool"))
    GTEST_SKIP() << "keytool missing";
  if (std::string(maker.name).rfind("Python", 0) == 0 && !HavePythonCryptography())
    GTEST_SKIP() << "python3 with cryptography missing";
  TempDir dir;
  const std::string password = "protection-pass";
  const std::string path = maker.make(dir.path(), password);
  // Stops here when the maker recorded a failure, before a missing or partial file is parsed and
  // hides the real cause.
  ASSERT_FALSE(::testing::Test::HasFailure());

  auto parsed = Parse(ReadFileBytes(path), password);
  ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
  ASSERT_TRUE(parsed->protection.has_value());
  const Pkcs12Protection& p = *parsed->protection;
  // The empty password must be refused, so the successful parse above really depended on the
  // password.
  EXPECT_FALSE(Parse(ReadFileBytes(path), "").ok());

  // The -legacy option is given for every maker, since the older ciphers that one of them uses
  // cannot be read without it. With -noout only the description is printed.
  auto info = RunCommand({"openssl", "pkcs12", "-in", path, "-info", "-noout", "-legacy", "-passin",
                          "pass:" + password});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const std::string& text = info.err;
  // The line built below describes an HMAC-based MAC, so another kind of MAC has to stop the test
  // first.
  ASSERT_EQ(p.mac.kind, MacScheme::Kind::kHmac);
  const std::string digest = p.mac.digest == crypto::Hash::kSha1     ? "sha1"
                             : p.mac.digest == crypto::Hash::kSha512 ? "sha512"
                                                                     : "sha256";
  // The closing line break anchors the number: without it, a count of 2048 would also be found in
  // "Iteration 20480".
  EXPECT_NE(text.find("MAC: " + digest + ", Iteration " + std::to_string(p.mac.iterations) + "\n"),
            std::string::npos)
      << text;
  // A file may leave its certificates unencrypted. OpenSSL then prints no such line, and its
  // absence is what has to be checked.
  if (p.certificates.kind == PbeScheme::Kind::kNone) {
    EXPECT_EQ(text.find("PKCS7 Encrypted data:"), std::string::npos) << text;
  } else {
    EXPECT_NE(text.find("PKCS7 Encrypted data: " + OpenSslEncryption(p.certificates) + "\n"),
              std::string::npos)
        << text;
  }
  // All makers store one key, and the line below describes the first bag only.
  ASSERT_EQ(p.keyBags.size(), 1u);
  EXPECT_NE(text.find("Shrouded Keybag: " + OpenSslEncryption(p.keyBags[0]) + "\n"),
            std::string::npos)
      << text;
  // Makers without a fixed line are still checked against OpenSSL above, and just this comparison
  // is left out.
  if (maker.summary) {
    EXPECT_EQ(ProtectionSummary(p), maker.summary);
  }
  // The line names no part of the password.
  EXPECT_EQ(ProtectionSummary(p).find(password), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Makers, Pkcs12ProtectionInterop,
    ::testing::Values(
        Maker{"OpenSslDefault", [](const std::filesystem::path& d,
                                   const std::string& pw) { return OpenSslExport(d, pw, false); }},
        Maker{"OpenSslLegacy", [](const std::filesystem::path& d,
                                  const std::string& pw) { return OpenSslExport(d, pw, true); }},
        Maker{"Keytool",
              [](const std::filesystem::path& d, const std::string& pw) {
                // keytool writes the key store again with its own defaults.
                const std::string source = OpenSslExport(d, pw, false);
                // Source and result share the directory and the password, so the file names have
                // to differ.
                const std::string out = d / "keytool.p12";
                auto r =
                    RunCommand({"keytool", "-importkeystore", "-noprompt", "-srckeystore", source,
                                "-srcstoretype", "PKCS12", "-srcstorepass", pw, "-destkeystore",
                                out, "-deststoretype", "PKCS12", "-deststorepass", pw});
                EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
                return out;
              }},
        Maker{"PythonDefault",
              [](const std::filesystem::path& d, const std::string& pw) {
                return PythonExport(d, pw, "default");
              }},
        Maker{"PythonCompatibilityBuilder",
              [](const std::filesystem::path& d, const std::string& pw) {
                return PythonExport(d, pw, "compat");
              }},
        Maker{"OlvantaPfxCompat",
              [](const std::filesystem::path& d, const std::string& pw) {
                // Our own writer's settings are fixed, so this maker has a summary to compare
                // with. In that text the bytes C2 B7 are the UTF-8 form of the middle dot.
                const std::string out = d / "olvanta-compat.pfx";
                WriteFileBytes(out, Encode(Load("rsa"), pw, true));
                return out;
              },
              "3DES \xC2\xB7 SHA-1 MAC \xC2\xB7 2048 iterations"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace olvanta::certs
