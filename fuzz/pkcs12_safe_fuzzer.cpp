// The PKCS#12 bag reader behind a verified MAC: the fuzzer's bytes are the
// SafeContents of one or two authenticated-safe items, which this target
// packs into a PFX under a known password -- as data or as encryptedData
// (PBES2 AES-256-CBC or the PKCS#12 3DES scheme), with a correct HMAC-SHA-1,
// -SHA-256 or -SHA-512 MAC, or without a MAC under the empty password -- so
// that every mutation reaches the bags instead of failing the MAC check.
//
// Input: one selector byte, then the first SafeContents, then optionally
// the file separator and the second SafeContents.
//   selector bits 0-1: MAC (0 SHA-1, 1 SHA-256, 2 SHA-512, 3 none)
//   bit 2: first item encrypted; bit 3: second item encrypted;
//   bit 4: encryption by the 3DES scheme instead of PBES2;
//   bit 5: a trailing zero byte after the PFX (must then be refused).
#include "certs/crypto/cipher.h"
#include "certs/crypto/mac.h"
#include "certs/der/der.h"
#include "certs/pkcs/oids.h"
#include "certs/pkcs/pbe.h"
#include "certs/pkcs/pkcs12.h"
#include "certs/read/read.h"
#include "fuzz_certs.h"

using namespace olvanta;

namespace {

const der::Oid kData("1.2.840.113549.1.7.1");
const der::Oid kEncryptedData("1.2.840.113549.1.7.6");
constexpr std::string_view kPassword = "test-pass";

Bytes DataItem(ByteView safeContents) {
  return der::Sequence(
      {der::ObjectIdentifier(kData), der::Explicit(0, der::OctetString(safeContents))});
}

// EncryptedData ::= SEQUENCE { version 0, EncryptedContentInfo {
//   contentType data, contentEncryptionAlgorithm, [0] IMPLICIT encryptedContent } }
Bytes EncryptedItem(ByteView safeContents, const certs::Pkcs12Password& pw, bool tripleDes) {
  static const Bytes kSalt(8, 0x5a);
  Bytes alg, ciphertext;
  if (tripleDes) {
    auto key =
        crypto::Pkcs12Kdf(crypto::Hash::kSha1, pw.bmp.view(), kSalt, 1, crypto::kPkcs12KeyId, 24);
    auto iv =
        crypto::Pkcs12Kdf(crypto::Hash::kSha1, pw.bmp.view(), kSalt, 1, crypto::kPkcs12IvId, 8);
    FUZZ_CHECK(key.ok() && iv.ok());
    auto enc = crypto::Encrypt(crypto::Cipher::kDesEde3Cbc, key->view(), iv->view(), safeContents);
    FUZZ_CHECK(enc.ok());
    ciphertext = std::move(*enc);
    alg = der::Sequence({der::Tlv(der::kOid, certs::oids::kPbeSha1And3Des),
                         der::Sequence({der::OctetString(kSalt), der::Integer(1)})});
  } else {
    certs::Pbes2Params p;
    p.iterations = 1;
    p.salt = Bytes(16, 0xa5);
    p.iv = Bytes(16, 0x3c);
    auto enc = certs::Pbes2Encrypt(p, pw.utf8.view(), safeContents);
    FUZZ_CHECK(enc.ok());
    ciphertext = std::move(*enc);
    alg = certs::EncodePbes2AlgorithmIdentifier(p);
  }
  Bytes eci = der::Sequence(
      {der::ObjectIdentifier(kData), alg, der::Tlv(der::ContextPrimitive(0), ciphertext)});
  Bytes ed = der::Sequence({der::Integer(0), eci});
  return der::Sequence({der::ObjectIdentifier(kEncryptedData), der::Explicit(0, ed)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t sel = data[0];
  const int macAlg = sel & 3;
  const bool withMac = macAlg != 3;
  const std::string_view password = withMac ? kPassword : "";
  auto pw = certs::EncodePkcs12Password(password);
  FUZZ_CHECK(pw.ok());

  std::vector<Bytes> items;
  fuzz::ForEachPart(fuzz::View(data + 1, size - 1), 2, [&](ByteView part) {
    bool encrypt = items.empty() ? (sel & 4) : (sel & 8);
    items.push_back(encrypt ? EncryptedItem(part, *pw, sel & 16) : DataItem(part));
  });
  Bytes authSafe = der::Sequence(items);

  std::vector<Bytes> pfx = {der::Integer(3), DataItem(authSafe)};
  if (withMac) {
    static const crypto::Hash kHashes[] = {crypto::Hash::kSha1, crypto::Hash::kSha256,
                                           crypto::Hash::kSha512};
    static const ByteView kOids[] = {certs::oids::kSha1, certs::oids::kSha256,
                                     certs::oids::kSha512};
    static const Bytes kMacSalt(8, 0x77);
    auto mac = certs::Pkcs12Hmac(kHashes[macAlg], pw->bmp.view(), kMacSalt, 1, authSafe);
    FUZZ_CHECK(mac.ok());
    Bytes digestInfo = der::Sequence(
        {der::Sequence({der::Tlv(der::kOid, kOids[macAlg]), der::Null()}), der::OctetString(*mac)});
    pfx.push_back(der::Sequence({digestInfo, der::OctetString(kMacSalt), der::Integer(1)}));
  }
  Bytes file = der::Sequence(pfx);
  const bool trailing = sel & 32;
  if (trailing) file.push_back(0);
  FUZZ_CHECK(certs::IsPKCS12(file));

  // The MAC is right: no answer may be about the password.
  auto chain = certs::DecodePkcs12Chain(file, password);
  if (chain.ok()) {
    FUZZ_CHECK(!trailing);
    fuzz::TouchCertificate(*chain->certificate);
    for (const auto& c : chain->caCertificates)
      fuzz::TouchCertificate(*c);
    fuzz::TouchKey(*chain->key);
  } else {
    FUZZ_CHECK(!chain.error().Is(certs::ErrDecryptionPasswordIncorrect));
  }
  auto store = certs::DecodePkcs12TrustStore(file, password);
  if (store.ok()) {
    FUZZ_CHECK(!trailing && items.size() == 1);
  } else {
    FUZZ_CHECK(!store.error().Is(certs::ErrDecryptionPasswordIncorrect));
  }

  auto parsed = certs::Parse(file, password);
  fuzz::CheckParsed(parsed);
  if (!parsed.ok()) {
    FUZZ_CHECK(!parsed.error().Is(certs::ErrPasswordRequired) &&
               !parsed.error().Is(certs::ErrPasswordIncorrect));
  } else {
    FUZZ_CHECK(parsed->format == certs::Format::kPkcs12);
  }
  return 0;
}
