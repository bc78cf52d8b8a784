/*
 * Decrypts password-protected PKCS#12 content, checks the file's MAC, and writes the matching
 * encryption side. An algorithm identifier is parsed first, and its OID then selects the PKCS#12
 * scheme, PBES2 or PBMAC1 with their own parameter readers. The reading paths check the
 * parameters, report the scheme to the caller and charge the DerivationBudget before they derive a
 * key. The caller passes that budget in, so several calls can draw on one allowance. The PKCS#12
 * derivation takes the BMP form of the password and PBKDF2 the UTF-8 form, both made by
 * EncodePkcs12Password.
 */
#include "certs/pkcs/pbe.h"

#include <string>

#include "certs/base/text.h"
#include "certs/crypto/mac.h"
#include "certs/pkcs/oids.h"

namespace olvanta::certs {

// Errors carry the address of one of these objects, and that is how a caller tells an unencodable
// password from a problem with the file.
const ErrorKind ErrPasswordNotEncodable{"ErrPasswordNotEncodable"};
const ErrorKind ErrPkcs12{"ErrPkcs12"};

// Charges one derivation as iterations times the hash blocks of output. With 2048 iterations, 24
// output bytes and a 20-byte hash, (24 + 19) / 20 gives 2 blocks and a cost of 4096.
Status DerivationBudget::Spend(std::uint64_t iterations, std::size_t outLen, std::size_t hashLen) {
  // A zero hash length counts as one block, which avoids dividing by zero; a zero output length is
  // raised to one block below.
  const std::uint64_t blocks = hashLen == 0 ? 1 : (outLen + hashLen - 1) / hashLen;
  // Both factors are bounded (iterations by kMaxIterations, blocks by a
  // key length of at most 64 bytes), so the product cannot overflow.
  const std::uint64_t cost = iterations * (blocks == 0 ? 1 : blocks);
  // Comparing before subtracting keeps left_ from wrapping, and a refused request takes nothing
  // from the budget.
  if (cost > left_)
    return Pkcs12Error("the key derivation of this file needs more than " +
                       std::to_string(kMaxDerivationWork) + " iteration blocks in total");
  left_ -= cost;
  return Ok();
}

// Puts kPkcs12Prefix in front of the message; Pkcs12Reason relies on every ErrPkcs12 error
// starting with it.
Error Pkcs12Error(std::string message) {
  return Error(std::string(kPkcs12Prefix) + std::move(message), &ErrPkcs12);
}

// Keeps only the text of the cause, after the context; the kind of the cause is replaced by
// ErrPkcs12.
Error Pkcs12Error(const Error& cause, std::string_view context) {
  return Error(std::string(kPkcs12Prefix) + std::string(context) + cause.Message(), &ErrPkcs12);
}

// The prefix is cut by length without comparing it, so an ErrPkcs12 error must be built through
// Pkcs12Error. The result is a view of the message and must not outlive err.
std::string_view Pkcs12Reason(const Error& err) {
  std::string_view message = err.Message();
  if (err.Is(ErrPkcs12)) message.remove_prefix(kPkcs12Prefix.size());
  return message;
}

namespace {

bool Is(ByteView oid, ByteView known) {
  return Equal(oid, known);
}

Bytes ObjectIdentifier(ByteView contents) {
  return der::Tlv(der::kOid, contents);
}

// A reader over the contents of the SEQUENCE that forms `alg`'s parameters
// (an absent parameter field reads as no data, which the SEQUENCE read then
// refuses).
Result<der::Reader> ParamsSequence(const AlgorithmIdentifier& alg) {
  der::Reader outer(alg.params ? alg.params->full : ByteView());
  OLV_ASSIGN_OR_RETURN(der::Reader seq, outer.ReadNested(der::kSequence));
  // Refuses data after the SEQUENCE, so the parameter field holds exactly one element.
  OLV_RETURN_IF_ERROR(outer.ExpectEnd());
  return seq;
}

// Real files use a few thousand iterations (OpenSSL 2048, Java 10000) and at
// most some hundred thousand; a crafted count in the billions would keep the
// reader busy for hours, so counts above this bound are refused.
constexpr int64_t kMaxIterations = 2'000'000;

// The lower bound is tested before the cast, since a negative count would turn into a huge
// unsigned one. 2000000 itself is still accepted.
Result<std::uint64_t> IterationCount(int64_t n) {
  if (n < 1) return Pkcs12Error("iteration count must be at least 1");
  if (n > kMaxIterations)
    return Pkcs12Error("iteration count " + std::to_string(n) + " is above the supported " +
                       std::to_string(kMaxIterations));
  return static_cast<std::uint64_t>(n);
}

// Serves both as the PRF lookup for PBKDF2 and as the MAC lookup for PBMAC1. An unknown OID gives
// nullopt, and the callers name that OID in their error.
std::optional<crypto::Hash> HmacPrf(ByteView oid) {
  if (Is(oid, oids::kHmacWithSha1)) return crypto::Hash::kSha1;
  if (Is(oid, oids::kHmacWithSha256)) return crypto::Hash::kSha256;
  if (Is(oid, oids::kHmacWithSha512)) return crypto::Hash::kSha512;
  return std::nullopt;
}

// Inverse of HmacPrf for the three hashes it knows. Pass only those, because the default branch
// writes the SHA-256 identifier.
ByteView HmacPrfOid(crypto::Hash hash) {
  switch (hash) {
    case crypto::Hash::kSha1:
      return oids::kHmacWithSha1;
    case crypto::Hash::kSha512:
      return oids::kHmacWithSha512;
    default:
      return oids::kHmacWithSha256;
  }
}

std::optional<crypto::Cipher> AesCbc(ByteView oid) {
  if (Is(oid, oids::kAes128Cbc)) return crypto::Cipher::kAes128Cbc;
  if (Is(oid, oids::kAes192Cbc)) return crypto::Cipher::kAes192Cbc;
  if (Is(oid, oids::kAes256Cbc)) return crypto::Cipher::kAes256Cbc;
  return std::nullopt;
}

// Inverse of AesCbc; the default branch stands for AES-256, so the cipher must be one of the three
// AES-CBC ones.
ByteView AesCbcOid(crypto::Cipher cipher) {
  switch (cipher) {
    case crypto::Cipher::kAes128Cbc:
      return oids::kAes128Cbc;
    case crypto::Cipher::kAes192Cbc:
      return oids::kAes192Cbc;
    default:
      return oids::kAes256Cbc;
  }
}

// PBKDF2-params ::= SEQUENCE {
//   salt CHOICE { specified OCTET STRING, otherSource AlgorithmIdentifier },
//   iterationCount INTEGER (1..MAX),
//   keyLength INTEGER (1..MAX) OPTIONAL,
//   prf AlgorithmIdentifier DEFAULT algid-hmacWithSHA1 }
struct Pbkdf2Params {
  // Kept as a whole element because the field is a CHOICE; the callers check the tag before they
  // use the contents.
  der::Element salt;
  int64_t iterations = 0;
  // Read by the PBMAC1 path only; PBES2 takes the key length from its cipher.
  std::optional<int64_t> keyLength;
  std::optional<AlgorithmIdentifier> prf;
};

// Reads the structure without judging the values: the range of the count, the salt type and the
// PRF are left to the callers.
Result<Pbkdf2Params> ReadPbkdf2Params(const AlgorithmIdentifier& kdf) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, ParamsSequence(kdf));
  Pbkdf2Params p;
  OLV_ASSIGN_OR_RETURN(p.salt, seq.ReadAny());
  OLV_ASSIGN_OR_RETURN(p.iterations, seq.ReadInt64());
  // The tag tells the two optional fields apart: an INTEGER here is the key length, and whatever
  // follows must be the PRF.
  if (seq.Peek(der::kInteger)) {
    OLV_ASSIGN_OR_RETURN(int64_t keyLength, seq.ReadInt64());
    p.keyLength = keyLength;
  }
  if (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier prf, ReadAlgorithmIdentifier(seq));
    p.prf = prf;
  }
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  return p;
}

// The PRF of PBKDF2 parameters: HMAC-SHA-1 when absent.
std::optional<crypto::Hash> PbkdfPrf(const Pbkdf2Params& p) {
  if (!p.prf) return crypto::Hash::kSha1;
  return HmacPrf(p.prf->oid);
}

// pkcs-12PbeParams ::= SEQUENCE { salt OCTET STRING, iterations INTEGER }
Result<SecretBytes> DecryptPkcs12Pbe(const AlgorithmIdentifier& alg, crypto::Cipher cipher,
                                     ByteView bmpPassword, ByteView ciphertext,
                                     DerivationBudget& budget, PbeScheme* scheme) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, ParamsSequence(alg));
  OLV_ASSIGN_OR_RETURN(ByteView salt, seq.ReadOctetString());
  OLV_ASSIGN_OR_RETURN(int64_t n, seq.ReadInt64());
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(std::uint64_t iterations, IterationCount(n));
  // Filled in before the budget and the decryption, so a caller learns the scheme even when those
  // fail.
  if (scheme)
    *scheme = PbeScheme{PbeScheme::Kind::kPkcs12Pbe, cipher, crypto::Hash::kSha1, iterations};
  constexpr std::size_t kSha1Size = crypto::HashSize(crypto::Hash::kSha1);
  // Key and IV come from two separate derivations, so both are charged, and before either runs. At
  // 2048 iterations a 24-byte key costs 4096 and an 8-byte IV 2048, together 6144.
  OLV_RETURN_IF_ERROR(budget.Spend(iterations, crypto::CipherKeySize(cipher), kSha1Size));
  OLV_RETURN_IF_ERROR(budget.Spend(iterations, crypto::CipherBlockSize(cipher), kSha1Size));
  auto key = crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmpPassword, salt, iterations,
                               crypto::kPkcs12KeyId, crypto::CipherKeySize(cipher));
  if (!key.ok()) return Pkcs12Error(key.error());
  // Same password, salt and count as for the key; only the purpose identifier and the length
  // differ.
  auto iv = crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmpPassword, salt, iterations,
                              crypto::kPkcs12IvId, crypto::CipherBlockSize(cipher));
  if (!iv.ok()) return Pkcs12Error(iv.error());
  auto plain = crypto::Decrypt(cipher, key->view(), iv->view(), ciphertext);
  if (!plain.ok()) return Pkcs12Error(plain.error());
  return std::move(plain).value();
}

// PBES2-params ::= SEQUENCE {
//   keyDerivationFunc AlgorithmIdentifier {{PBES2-KDFs}},
//   encryptionScheme AlgorithmIdentifier {{PBES2-Encs}} }
Result<SecretBytes> DecryptPbes2(const AlgorithmIdentifier& alg, ByteView utf8Password,
                                 ByteView ciphertext, DerivationBudget& budget, PbeScheme* scheme) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, ParamsSequence(alg));
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier kdf, ReadAlgorithmIdentifier(seq));
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier enc, ReadAlgorithmIdentifier(seq));
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());

  if (!(Is(kdf.oid, oids::kPbkdf2)))
    return Pkcs12Error("pbes2 kdf algorithm " + OidText(kdf.oid) + " is not supported");
  OLV_ASSIGN_OR_RETURN(Pbkdf2Params kp, ReadPbkdf2Params(kdf));
  if (kp.salt.tag != der::kOctetString)
    return Pkcs12Error("only octet string salts are supported for pbes2/pbkdf2");
  std::optional<crypto::Hash> prf = PbkdfPrf(kp);
  if (!prf) return Pkcs12Error("pbes2 prf " + OidText(kp.prf->oid) + " is not supported");
  std::optional<crypto::Cipher> cipher = AesCbc(enc.oid);
  if (!cipher) return Pkcs12Error("pbes2 algorithm " + OidText(enc.oid) + " is not supported");
  // The parameters of an AES-CBC identifier are the IV itself, as an OCTET STRING. Absent
  // parameters are passed on as empty input.
  OLV_ASSIGN_OR_RETURN(
      der::Element ivElement,
      der::ParseOne(enc.params ? enc.params->full : ByteView(), der::kOctetString));
  ByteView iv = ivElement.contents;
  const std::size_t block = crypto::CipherBlockSize(*cipher);
  // CBC needs an IV of exactly one block, 16 bytes for AES, so a 12-byte IV is refused here.
  if (iv.size() != block)
    return Pkcs12Error("invalid IV length in PBES2 encryption scheme (IV length " +
                       std::to_string(iv.size()) + " does not match block size " +
                       std::to_string(block) + ")");
  OLV_ASSIGN_OR_RETURN(std::uint64_t iterations, IterationCount(kp.iterations));
  if (scheme) *scheme = PbeScheme{PbeScheme::Kind::kPbes2, *cipher, *prf, iterations};
  // The PRF affects the price: a 32-byte key takes two blocks with HMAC-SHA-1 but one with
  // HMAC-SHA-256.
  OLV_RETURN_IF_ERROR(
      budget.Spend(iterations, crypto::CipherKeySize(*cipher), crypto::HashSize(*prf)));
  auto key = crypto::Pbkdf2(*prf, utf8Password, kp.salt.contents, iterations,
                            crypto::CipherKeySize(*cipher));
  if (!key.ok()) return Pkcs12Error(key.error());
  auto plain = crypto::Decrypt(*cipher, key->view(), iv, ciphertext);
  if (!plain.ok()) return Pkcs12Error(plain.error());
  return std::move(plain).value();
}

}  // namespace

std::string OidText(ByteView oid) {
  return der::OidToString(oid);
}

// Builds both password forms. The BMP form has two big-endian bytes per character and a two-byte
// zero terminator: "A" becomes 00 41 00 00, and an empty password 00 00.
Result<Pkcs12Password> EncodePkcs12Password(std::string_view password) {
  Pkcs12Password out;
  SecretBuffer& bmp = out.bmp.raw();
  // A character takes at least one UTF-8 byte and yields two here, so this bound also covers the
  // terminator. Reserving it up front keeps the buffer from growing, which would move the secret
  // around in memory.
  bmp.reserve(password.size() * 2 + 2);
  for (std::size_t pos = 0; pos < password.size();) {
    int32_t cp = DecodeUtf8(password, pos);
    // Undecodable input is replaced by U+FFFD instead of being refused.
    if (cp < 0) cp = 0xfffd;
    // UCS-2 has no surrogate pairs, so a character such as U+1F600 has no encoding. This error has
    // its own kind, as the password is at fault and not the file.
    if (cp >= 0x10000)
      return Error("pkcs12: string contains characters that cannot be encoded in UCS-2",
                   &ErrPasswordNotEncodable);
    bmp.push_back(static_cast<std::uint8_t>(cp >> 8));
    bmp.push_back(static_cast<std::uint8_t>(cp & 0xff));
  }
  bmp.push_back(0);
  bmp.push_back(0);
  // Keeps the original bytes, without a terminator and without the replacement made above.
  out.utf8 = SecretBytes(AsBytes(password));
  return out;
}

// Consumes one SEQUENCE from r and leaves r after it, so that callers can read two identifiers in
// a row. Absent parameters stay unset, whereas an explicit NULL is stored as an element.
Result<AlgorithmIdentifier> ReadAlgorithmIdentifier(der::Reader& r) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, r.ReadNested(der::kSequence));
  AlgorithmIdentifier alg;
  OLV_ASSIGN_OR_RETURN(alg.oid, seq.ReadOid());
  if (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(der::Element params, seq.ReadAny());
    alg.params = params;
  }
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  return alg;
}

// Picks the scheme by OID. The three PKCS#12 schemes differ only in the cipher and take the BMP
// password; PBES2 takes the UTF-8 one. A null scheme means that the caller wants no description.
Result<SecretBytes> PbeDecrypt(const AlgorithmIdentifier& alg, const Pkcs12Password& password,
                               ByteView ciphertext, DerivationBudget& budget, PbeScheme* scheme) {
  const ByteView bmp = password.bmp.view();
  if (Is(alg.oid, oids::kPbeSha1And3Des))
    return DecryptPkcs12Pbe(alg, crypto::Cipher::kDesEde3Cbc, bmp, ciphertext, budget, scheme);
  if (Is(alg.oid, oids::kPbeSha1And128Rc2))
    return DecryptPkcs12Pbe(alg, crypto::Cipher::kRc2Cbc128, bmp, ciphertext, budget, scheme);
  if (Is(alg.oid, oids::kPbeSha1And40Rc2))
    return DecryptPkcs12Pbe(alg, crypto::Cipher::kRc2Cbc40, bmp, ciphertext, budget, scheme);
  if (Is(alg.oid, oids::kPbes2))
    return DecryptPbes2(alg, password.utf8.view(), ciphertext, budget, scheme);
  return Pkcs12Error("pbe algorithm " + OidText(alg.oid) + " is not supported");
}

// Writes what DecryptPbes2 reads, with the key derivation ahead of the cipher. The optional key
// length is left out, and the PRF is written even when it is the SHA-1 default.
Bytes EncodePbes2AlgorithmIdentifier(const Pbes2Params& params) {
  Bytes pbkdf2Params = der::Sequence(
      {der::OctetString(params.salt), der::Integer(static_cast<int64_t>(params.iterations)),
       der::Sequence({ObjectIdentifier(HmacPrfOid(params.prf)), der::Null()})});
  Bytes kdf = der::Sequence({ObjectIdentifier(oids::kPbkdf2), pbkdf2Params});
  Bytes enc =
      der::Sequence({ObjectIdentifier(AesCbcOid(params.cipher)), der::OctetString(params.iv)});
  return der::Sequence({ObjectIdentifier(oids::kPbes2), der::Sequence({kdf, enc})});
}

// The same params must go to EncodePbes2AlgorithmIdentifier, or the reader derives another key. No
// budget or iteration limit applies here; a count above kMaxIterations would be refused by
// DecryptPbes2.
Result<Bytes> Pbes2Encrypt(const Pbes2Params& params, ByteView utf8Password, ByteView plaintext) {
  auto key = crypto::Pbkdf2(params.prf, utf8Password, params.salt, params.iterations,
                            crypto::CipherKeySize(params.cipher));
  if (!key.ok()) return key.error();
  return crypto::Encrypt(params.cipher, key->view(), params.iv, plaintext);
}

// Holds no IV, because the reader derives it from the password, salt and count given here.
Bytes EncodePkcs12Pbe3DesAlgorithmIdentifier(ByteView salt, std::uint64_t iterations) {
  return der::Sequence(
      {ObjectIdentifier(oids::kPbeSha1And3Des),
       der::Sequence({der::OctetString(salt), der::Integer(static_cast<int64_t>(iterations))})});
}

// Expects the BMP password with its terminator. Key and IV both follow from password, salt and
// count, so repeating all three repeats the key and IV; use a new salt for each encryption.
Result<Bytes> Pkcs12Pbe3DesEncrypt(ByteView bmpPassword, ByteView salt, std::uint64_t iterations,
                                   ByteView plaintext) {
  constexpr crypto::Cipher kCipher = crypto::Cipher::kDesEde3Cbc;
  OLV_ASSIGN_OR_RETURN(SecretBytes key,
                       crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmpPassword, salt, iterations,
                                         crypto::kPkcs12KeyId, crypto::CipherKeySize(kCipher)));
  OLV_ASSIGN_OR_RETURN(SecretBytes iv,
                       crypto::Pkcs12Kdf(crypto::Hash::kSha1, bmpPassword, salt, iterations,
                                         crypto::kPkcs12IvId, crypto::CipherBlockSize(kCipher)));
  return crypto::Encrypt(kCipher, key.view(), iv.view(), plaintext);
}

Result<MacData> ReadMacData(der::Reader& r) {
  OLV_ASSIGN_OR_RETURN(der::Reader seq, r.ReadNested(der::kSequence));
  MacData mac;
  OLV_ASSIGN_OR_RETURN(der::Reader digestInfo, seq.ReadNested(der::kSequence));
  OLV_ASSIGN_OR_RETURN(mac.algorithm, ReadAlgorithmIdentifier(digestInfo));
  OLV_ASSIGN_OR_RETURN(mac.digest, digestInfo.ReadOctetString());
  OLV_RETURN_IF_ERROR(digestInfo.ExpectEnd());
  OLV_ASSIGN_OR_RETURN(mac.salt, seq.ReadOctetString());
  // The count is optional. When it is absent, mac.iterations keeps the value MacData starts with,
  // and VerifyPkcs12Mac checks its range either way.
  if (!seq.AtEnd()) {
    OLV_ASSIGN_OR_RETURN(mac.iterations, seq.ReadInt64());
  }
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());
  return mac;
}

// Derives a MAC key as long as the hash output, then runs HMAC over data. The count is used as
// given, so a caller with a count from a file must bound it first, as VerifyPkcs12Mac does.
Result<Bytes> Pkcs12Hmac(crypto::Hash hash, ByteView bmpPassword, ByteView salt,
                         std::uint64_t iterations, ByteView data) {
  OLV_ASSIGN_OR_RETURN(SecretBytes key,
                       crypto::Pkcs12Kdf(hash, bmpPassword, salt, iterations, crypto::kPkcs12MacId,
                                         crypto::HashSize(hash)));
  return crypto::Hmac(hash, key.view(), data);
}

namespace {

// PBMAC1-params ::= SEQUENCE {
//   keyDerivationFunc AlgorithmIdentifier {{PBMAC1-KDFs}},
//   messageAuthScheme AlgorithmIdentifier {{PBMAC1-MACs}} }
// (RFC 8018 appendix A.5; RFC 9579 section 3 requires PBKDF2 with an explicit
// keyLength.)
Result<bool> VerifyPbmac1(const MacData& mac, ByteView utf8Password, ByteView authSafe,
                          DerivationBudget& budget, MacScheme* described) {
  // Salt and count come from the PBKDF2 parameters inside the algorithm identifier; the salt and
  // iterations fields of mac are not used on this path.
  OLV_ASSIGN_OR_RETURN(der::Reader seq, ParamsSequence(mac.algorithm));
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier kdf, ReadAlgorithmIdentifier(seq));
  OLV_ASSIGN_OR_RETURN(AlgorithmIdentifier scheme, ReadAlgorithmIdentifier(seq));
  OLV_RETURN_IF_ERROR(seq.ExpectEnd());

  if (!(Is(kdf.oid, oids::kPbkdf2)))
    return Pkcs12Error("PBMAC1 kdf algorithm " + OidText(kdf.oid) + " is not supported");
  OLV_ASSIGN_OR_RETURN(Pbkdf2Params kp, ReadPbkdf2Params(kdf));
  if (kp.salt.tag != der::kOctetString)
    return Pkcs12Error("only octet string salts are supported for PBMAC1");
  std::optional<crypto::Hash> prf = PbkdfPrf(kp);
  if (!prf) return Pkcs12Error("PBMAC1 prf " + OidText(kp.prf->oid) + " is not supported");
  // The MAC hash is independent of the PRF hash above, so a file may mix the two.
  std::optional<crypto::Hash> macHash = HmacPrf(scheme.oid);
  if (!macHash) return Pkcs12Error("MAC digest algorithm not supported: " + OidText(scheme.oid));
  if (!kp.keyLength) return Pkcs12Error("PBMAC1 requires an explicit key length");
  // This range also makes the later cast to size_t lossless and caps the cost: 64 bytes with
  // HMAC-SHA-1 are (64 + 19) / 20 = 4 blocks.
  if (*kp.keyLength < 20 || *kp.keyLength > 64)
    return Pkcs12Error("PBMAC1 key length " + std::to_string(*kp.keyLength) +
                       " is outside 20 to 64 octets");
  OLV_ASSIGN_OR_RETURN(std::uint64_t iterations, IterationCount(kp.iterations));
  if (described) *described = MacScheme{MacScheme::Kind::kPbmac1, *macHash, *prf, iterations};
  const auto keyLength = static_cast<std::size_t>(*kp.keyLength);
  OLV_RETURN_IF_ERROR(budget.Spend(iterations, keyLength, crypto::HashSize(*prf)));
  auto key = crypto::Pbkdf2(*prf, utf8Password, kp.salt.contents, iterations, keyLength);
  if (!key.ok()) return Pkcs12Error(key.error());
  auto computed = crypto::Hmac(*macHash, key->view(), authSafe);
  if (!computed.ok()) return Pkcs12Error(computed.error());
  // A mismatch is a false value and not an error; errors are for parameters or derivations that
  // fail. The constant-time comparison does not reveal where the digests differ.
  return crypto::ConstantTimeEqual(*computed, mac.digest);
}

}  // namespace

// Returns true or false for a MAC that could be computed, and an error for one that could not. The
// digest OID decides between PBMAC1 and the PKCS#12 HMAC.
Result<bool> VerifyPkcs12Mac(const MacData& mac, ByteView bmpPassword, ByteView utf8Password,
                             ByteView authSafe, DerivationBudget& budget, MacScheme* described) {
  if (Is(mac.algorithm.oid, oids::kPbmac1))
    return VerifyPbmac1(mac, utf8Password, authSafe, budget, described);
  // Left unset on purpose: each branch below assigns it or returns.
  crypto::Hash hash;
  if (Is(mac.algorithm.oid, oids::kSha1)) {
    hash = crypto::Hash::kSha1;
  } else if (Is(mac.algorithm.oid, oids::kSha256)) {
    hash = crypto::Hash::kSha256;
  } else if (Is(mac.algorithm.oid, oids::kSha512)) {
    hash = crypto::Hash::kSha512;
  } else {
    return Pkcs12Error("MAC digest algorithm not supported: " + OidText(mac.algorithm.oid));
  }
  OLV_ASSIGN_OR_RETURN(std::uint64_t iterations, IterationCount(mac.iterations));
  // No PBKDF2 runs in this scheme, so the PRF slot just holds SHA-1; the derivation uses hash.
  if (described)
    *described = MacScheme{MacScheme::Kind::kHmac, hash, crypto::Hash::kSha1, iterations};
  // The key is exactly as long as the hash, so the cost is one block per iteration.
  OLV_RETURN_IF_ERROR(budget.Spend(iterations, crypto::HashSize(hash), crypto::HashSize(hash)));
  auto computed = Pkcs12Hmac(hash, bmpPassword, mac.salt, iterations, authSafe);
  if (!computed.ok()) return Pkcs12Error(computed.error());
  return crypto::ConstantTimeEqual(*computed, mac.digest);
}

}  // namespace olvanta::certs
