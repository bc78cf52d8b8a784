// Private-key codecs: PKCS#8 (RFC 5208, RFC 5958), PKCS#1 (RFC 8017 A.1.2)
// and SEC 1 (RFC 5915), the key-type names and the public halves.

#include <algorithm>

#include "certs/crypto/ec.h"
#include "certs/der/der.h"
#include "certs/keys/curves.h"
#include "certs/keys/keys.h"
#include "certs/keys/oids.h"

namespace olvanta::certs {

namespace {

// Turns DER private keys into shared, const PrivateKey objects and writes RSA, EC and Ed25519 keys
// back out as PKCS#8. ParsePkcs8PrivateKey opens the outer wrapper and lets its algorithm OID pick
// the reader for the inner octets: PKCS#1, SEC 1 or Ed25519. Another algorithm yields a key that
// holds its OID and a display name but no key material. parseKey tries the three container formats
// in turn and accepts a PKCS#8 result only if asSigner does. The readers work on views into the
// caller's bytes, which must therefore outlive the call, and copy what the key keeps.
Error Pkcs1Error(const char* what) {
  return Error(std::string("pkcs1: ") + what);
}
Error Sec1Error(const char* what) {
  return Error(std::string("sec1: ") + what);
}
Error Pkcs8Error(const char* what) {
  return Error(std::string("pkcs8: ") + what);
}

// Bit length of a big-endian magnitude without leading zeros.
std::size_t BitLength(ByteView m) {
  // An empty view must leave here: size() - 1 would wrap around and m[0] would be out of bounds.
  if (m.empty()) return 0;
  // Eight bits for each byte after the first, then the significant bits of the first. For {0x01,
  // 0x00} that is 8 + 1 = 9. A leading zero byte would be counted as eight bits, hence the
  // precondition above.
  std::size_t bits = (m.size() - 1) * 8;
  for (std::uint8_t top = m[0]; top; top >>= 1)
    ++bits;
  return bits;
}

// A positive INTEGER's magnitude; fails for zero and negative values.
Result<ByteView> ReadPositive(der::Reader& r) {
  OLV_ASSIGN_OR_RETURN(ByteView v, r.ReadInteger());
  if (der::IntegerIsNegative(v)) return Pkcs1Error("malformed RSA private key");
  ByteView m = der::IntegerMagnitude(v);
  // Zero has an empty magnitude, so this is the test that rejects it; the sign test before it lets
  // zero through.
  if (m.empty()) return Pkcs1Error("malformed RSA private key");
  return m;
}

// The last byte of a big-endian number holds its lowest bit: 01 00 01 (65537) is odd. An empty
// magnitude, which is zero, counts as even.
bool IsOdd(ByteView m) {
  return !m.empty() && (m.back() & 1);
}

// Moves an encoding into a buffer that wipes itself.
struct OtherKind {
  ByteView oid;
  const char* name;
};
// ParsePkcs8PrivateKey looks names up here for algorithms whose key material it does not read. An
// OID missing from this table is still accepted and goes by its dotted form.
constexpr OtherKind kOtherKinds[] = {
    {oids::kX25519, "X25519"},     {oids::kX448, "X448"},
    {oids::kEd448, "Ed448"},       {oids::kDsa, "DSA"},
    {oids::kMlDsa44, "ML-DSA-44"}, {oids::kMlDsa65, "ML-DSA-65"},
    {oids::kMlDsa87, "ML-DSA-87"}, {oids::kRsassaPss, "RSASSA-PSS"},
};

}  // namespace

// ---- PKCS#1 ----------------------------------------------------------------

// RSAPrivateKey ::= SEQUENCE {
//   version Version,  -- 0 (two-prime); 1 (multi-prime) is not supported
//   modulus INTEGER, publicExponent INTEGER, privateExponent INTEGER,
//   prime1 INTEGER, prime2 INTEGER, exponent1 INTEGER, exponent2 INTEGER,
//   coefficient INTEGER,
//   otherPrimeInfos OtherPrimeInfos OPTIONAL }
Result<KeyPtr> ParsePkcs1PrivateKey(ByteView der) {
  der::Reader top(der);
  auto seq = top.ReadNested(der::kSequence);
  // The second test rejects bytes that follow the SEQUENCE, so a valid key with trailing data does
  // not parse.
  if (!seq.ok() || !top.ExpectEnd().ok()) return Pkcs1Error("malformed RSA private key");
  auto version = seq->ReadInt64();
  if (!version.ok()) return Pkcs1Error("malformed RSA private key");
  if (*version != 0) return Pkcs1Error("unsupported RSA private key version");
  // Filled in the order of the ASN.1 fields: n, e, d, p, q, dp, dq, qinv. The indexes used further
  // down depend on that order.
  ByteView v[8];
  for (ByteView& x : v) {
    auto m = ReadPositive(*seq);
    if (!m.ok()) return m.error();
    x = *m;
  }
  if (!seq->ExpectEnd().ok()) return Pkcs1Error("malformed RSA private key");
  const ByteView &n = v[0], &e = v[1], &p = v[3], &q = v[4];
  // Cheap consistency checks: odd modulus and primes, no prime below 3, and
  // the bit lengths that n = p·q allows.
  const std::size_t nBits = BitLength(n), pqBits = BitLength(p) + BitLength(q);
  // A product of two numbers has either the sum of their bit lengths or one bit less. With p = 3
  // and q = 5 the lengths add up to 2 + 3 = 5 and n = 15 has 4 bits, which passes through nBits +
  // 1. The test compares lengths and does not multiply, so it does not prove that n = p·q.
  if (!IsOdd(n) || !IsOdd(e) || !IsOdd(p) || !IsOdd(q) || BitLength(p) < 2 || BitLength(q) < 2 ||
      (nBits != pqBits && nBits + 1 != pqBits))
    return Pkcs1Error("invalid RSA private key");
  RsaPrivateKey key;
  key.n = ToBytes(n);
  key.e = ToBytes(e);
  // The private values go into SecretBytes, while n and e are public and stay ordinary bytes.
  key.d = SecretBytes(v[2]);
  key.p = SecretBytes(v[3]);
  key.q = SecretBytes(v[4]);
  key.dp = SecretBytes(v[5]);
  key.dq = SecretBytes(v[6]);
  key.qinv = SecretBytes(v[7]);
  return std::make_shared<const PrivateKey>(std::move(key));
}

// ---- SEC 1 -----------------------------------------------------------------

// ECPrivateKey ::= SEQUENCE {
//   version        INTEGER { ecPrivkeyVer1(1) },
//   privateKey     OCTET STRING,
//   parameters [0] ECParameters {{ NamedCurve }} OPTIONAL,
//   publicKey  [1] BIT STRING OPTIONAL }
Result<KeyPtr> ParseSec1PrivateKey(ByteView der, const Curve* curveHint) {
  der::Reader top(der);
  auto seq = top.ReadNested(der::kSequence);
  if (!seq.ok() || !top.ExpectEnd().ok()) return Sec1Error("malformed EC private key");
  auto version = seq->ReadInt64();
  if (!version.ok()) return Sec1Error("malformed EC private key");
  if (*version != 1) return Sec1Error("unsupported EC private key version");
  auto priv = seq->ReadOctetString();
  if (!priv.ok()) return Sec1Error("malformed EC private key");

  // The curve can come from the key itself, from the caller's hint or from both. If both are
  // present they must agree; if neither is, the scalar cannot be interpreted and parsing fails.
  std::optional<Curve> curve;
  if (seq->Peek(der::ContextConstructed(0))) {
    auto params = seq->ReadNested(der::ContextConstructed(0));
    if (!params.ok()) return Sec1Error("malformed EC private key");
    // Parameters that hold something other than an OID, such as an explicit curve description, are
    // reported as an unsupported curve and not as malformed data.
    if (!params->Peek(der::kOid)) return Sec1Error("unsupported elliptic curve");
    auto oid = params->ReadOid();
    if (!oid.ok() || !params->ExpectEnd().ok()) return Sec1Error("malformed EC private key");
    curve = internal::CurveFromOid(*oid);
    if (!curve) return Sec1Error("unsupported elliptic curve");
    if (curveHint && *curveHint != *curve)
      return Sec1Error("EC private key names another curve than its algorithm");
  } else if (curveHint) {
    curve = *curveHint;
  } else {
    return Sec1Error("EC private key does not name its curve");
  }

  std::optional<der::BitString> included;
  if (seq->Peek(der::ContextConstructed(1))) {
    auto pub = seq->ReadNested(der::ContextConstructed(1));
    if (!pub.ok()) return Sec1Error("malformed EC private key");
    auto bits = pub->ReadBitString();
    // An encoded point consists of whole bytes, so a BIT STRING with unused bits cannot hold one.
    if (!bits.ok() || !pub->ExpectEnd().ok() || bits->unusedBits != 0)
      return Sec1Error("malformed EC private key");
    included = *bits;
  }
  if (!seq->ExpectEnd().ok()) return Sec1Error("malformed EC private key");

  const internal::CurveInfo& info = internal::Info(*curve);
  // SEC 1 fixes the scalar's length to the order's; leading zero padding
  // beyond that occurs in the wild and is dropped, shorter values are padded.
  ByteView d = *priv;
  // Zeros are dropped only while the value is too long. With a fieldSize of 32, a 33-byte value
  // starting with 00 becomes 32 bytes, and a 32-byte value starting with 00 is left alone.
  while (d.size() > info.fieldSize && d[0] == 0)
    d = d.subspan(1);
  // Still too long here means that a non-zero byte stands before the last fieldSize bytes. This
  // check also keeps the subtraction in the padding step below from wrapping.
  if (d.size() > info.fieldSize) return Sec1Error("invalid EC private key length");
  if (!crypto::EcScalarInRange(info.cryptoCurve, d))
    return Sec1Error("EC private key is out of range for its curve");

  EcPrivateKey key;
  key.curve = *curve;
  // Padding and scalar together fill exactly fieldSize bytes. Reserving them first means that
  // appending the scalar does not outgrow the buffer and leave a copy behind in the old one.
  key.d.raw().reserve(info.fieldSize);
  key.d.raw().assign(info.fieldSize - d.size(), 0);
  Append(key.d.raw(), d);
  // The stored point is computed from the scalar even when the file includes a public key; the
  // included one serves only for the comparison below.
  auto point = crypto::EcPublicFromPrivate(info.cryptoCurve, key.d.view());
  if (!point.ok()) return Sec1Error("EC private key is out of range for its curve");
  key.point = std::move(*point);

  if (included) {
    // The included public key must be d·G, in uncompressed or compressed
    // form (SEC 1 §2.3.3).
    ByteView pub = included->bytes;
    // Stays false for an empty value, an unknown leading byte or a compressed point of the wrong
    // length, so those end in the mismatch error as well.
    bool same = false;
    if (!pub.empty() && pub[0] == 0x04) {
      same = Equal(pub, key.point);
    } else if (!pub.empty() && (pub[0] == 0x02 || pub[0] == 0x03) &&
               pub.size() == 1 + info.fieldSize) {
      // key.point is 04 || x || y, so x starts at index 1 and the last byte gives the parity of y.
      // For a 32-byte field, x is bytes 1 to 32. The prefix 0x03 stands for an odd y and 0x02 for
      // an even one.
      ByteView x = ByteView(key.point).subspan(1, info.fieldSize);
      const bool yOdd = key.point.back() & 1;
      same = Equal(pub.subspan(1), x) && yOdd == (pub[0] == 0x03);
    }
    if (!same) return Sec1Error("EC private key does not match its public key");
  }
  return std::make_shared<const PrivateKey>(std::move(key));
}

// ---- PKCS#8 ----------------------------------------------------------------

namespace {

// CurvePrivateKey ::= OCTET STRING (RFC 8410 §7), inside privateKey.
Result<KeyPtr> ParseEd25519(ByteView privateKey, std::optional<der::BitString> publicKey) {
  // The octets taken from PKCS#8 hold a second OCTET STRING: 04 20 and then the 32-byte seed, 34
  // bytes in all.
  der::Reader r(privateKey);
  auto seed = r.ReadOctetString();
  if (!seed.ok() || !r.ExpectEnd().ok()) return Pkcs8Error("malformed Ed25519 private key");
  if (seed->size() != 32) return Pkcs8Error("invalid Ed25519 private key length");
  auto pub = crypto::Ed25519PublicFromSeed(*seed);
  if (!pub.ok()) return Pkcs8Error("invalid Ed25519 private key");
  // A public key in the wrapper is optional, but if present it must equal the one derived from the
  // seed.
  if (publicKey && (publicKey->unusedBits != 0 || !Equal(publicKey->bytes, *pub)))
    return Pkcs8Error("Ed25519 private key does not match its public key");
  Ed25519PrivateKey key;
  key.seed = SecretBytes(*seed);
  key.publicKey = std::move(*pub);
  return std::make_shared<const PrivateKey>(std::move(key));
}

}  // namespace

// OneAsymmetricKey ::= SEQUENCE {
//   version                   INTEGER { v1(0), v2(1) },
//   privateKeyAlgorithm       AlgorithmIdentifier,
//   privateKey                OCTET STRING,
//   attributes            [0] IMPLICIT Attributes OPTIONAL,
//   ...,
//   [[2: publicKey        [1] IMPLICIT BIT STRING OPTIONAL ]],
//   ... }
Result<KeyPtr> ParsePkcs8PrivateKey(ByteView der) {
  der::Reader top(der);
  auto seq = top.ReadNested(der::kSequence);
  if (!seq.ok() || !top.ExpectEnd().ok()) return Pkcs8Error("malformed private key info");
  auto version = seq->ReadInt64();
  if (!version.ok()) return Pkcs8Error("malformed private key info");
  // Both versions go through the same code below, so the optional public key is read under version
  // 0 too.
  if (*version != 0 && *version != 1) return Pkcs8Error("unsupported private key info version");
  auto algId = seq->ReadNested(der::kSequence);
  if (!algId.ok()) return Pkcs8Error("malformed private key info");
  auto oid = algId->ReadOid();
  if (!oid.ok()) return Pkcs8Error("malformed private key info");
  // Kept optional because absent parameters and an explicit NULL are different cases: RSA accepts
  // both, Ed25519 accepts only absence.
  std::optional<der::Element> params;
  if (!algId->AtEnd()) {
    auto p = algId->ReadAny();
    if (!p.ok() || !algId->ExpectEnd().ok()) return Pkcs8Error("malformed private key info");
    params = *p;
  }
  auto privateKey = seq->ReadOctetString();
  if (!privateKey.ok()) return Pkcs8Error("malformed private key info");
  // Attributes are stepped over without being interpreted, so that the reader reaches the public
  // key or the end.
  if (seq->Peek(der::ContextConstructed(0))) {
    if (!seq->ReadAny().ok()) return Pkcs8Error("malformed private key info");
  }
  std::optional<der::BitString> publicKey;
  // IMPLICIT tagging replaces the BIT STRING tag with [1], so the contents get a BIT STRING header
  // back before ReadBitString can parse them.
  if (seq->Peek(der::ContextPrimitive(1))) {
    auto contents = seq->Read(der::ContextPrimitive(1));
    if (!contents.ok()) return Pkcs8Error("malformed private key info");
    // Re-read the contents as a BIT STRING.
    Bytes tlv = der::Tlv(der::kBitString, *contents);
    der::Reader br(tlv);
    auto bits = br.ReadBitString();
    if (!bits.ok()) return Pkcs8Error("malformed private key info");
    // The view is taken from contents, which lies in the caller's input, because tlv is destroyed
    // at the end of this block. Skipping one byte drops the unused-bits count that opens a BIT
    // STRING; ReadBitString must have succeeded before that byte is relied on.
    publicKey = der::BitString{contents->subspan(1), bits->unusedBits};
  }
  if (!seq->ExpectEnd().ok()) return Pkcs8Error("malformed private key info");
  const bool paramsNull = params && params->tag == der::kNull && params->contents.empty();

  if (Equal(*oid, oids::kRsaEncryption)) {
    if (params && !paramsNull) return Pkcs8Error("RSA key has invalid parameters");
    return ParsePkcs1PrivateKey(*privateKey);
  }
  if (Equal(*oid, oids::kEcPublicKey)) {
    // ReadAny took the parameters as a generic element, so the tag and the OID contents are
    // checked here before the curve lookup.
    if (!params || params->tag != der::kOid || !der::CheckOid(params->contents).ok())
      return Pkcs8Error("unsupported elliptic curve");
    std::optional<Curve> curve = internal::CurveFromOid(params->contents);
    if (!curve) return Pkcs8Error("unsupported elliptic curve");
    // The inner key often omits its curve, so the one from the algorithm identifier is passed as
    // the hint. If the inner key does name a curve, ParseSec1PrivateKey insists that the two
    // match.
    return ParseSec1PrivateKey(*privateKey, &*curve);
  }
  if (Equal(*oid, oids::kEd25519)) {
    if (params) return Pkcs8Error("Ed25519 key has parameters");
    return ParseEd25519(*privateKey, publicKey);
  }
  OtherPrivateKey other;
  other.algorithmOid = der::OidToString(*oid);
  other.typeName = other.algorithmOid;
  for (const OtherKind& k : kOtherKinds)
    if (Equal(*oid, k.oid)) other.typeName = k.name;
  return std::make_shared<const PrivateKey>(std::move(other));
}

// ---- parseKey / asSigner ---------------------------------------------------

Result<KeyPtr> parseKey(ByteView der) {
  // The formats part ways right after the version: PKCS#8 has a SEQUENCE there, PKCS#1 an INTEGER
  // and SEC 1 an OCTET STRING. A PKCS#8 key that parses but cannot sign returns here with
  // asSigner's error, which names its type. Errors from the parsers themselves are dropped in
  // favour of the general one at the end.
  if (auto key = ParsePkcs8PrivateKey(der); key.ok()) return asSigner(*key);
  if (auto key = ParsePkcs1PrivateKey(der); key.ok()) return std::move(*key);
  if (auto key = ParseSec1PrivateKey(der); key.ok()) return std::move(*key);
  return Error("unsupported private key encoding");
}

Result<KeyPtr> asSigner(const KeyPtr& key) {
  if (!key) return Error("unsupported private key type <nil>");
  if (!key->IsSigner()) return Error("unsupported private key type " + key->TypeName());
  return key;
}

// ---- Encoding --------------------------------------------------------------

// Every buffer that holds private values is SecretBytes, built by the
// DER writer's wiping forms; the public parts are ordinary bytes.
Result<SecretBytes> EncodePkcs8PrivateKey(const PrivateKey& key) {
  Bytes algId;
  SecretBytes inner;
  if (const RsaPrivateKey* rsa = key.rsa()) {
    algId = der::Sequence({der::Tlv(der::kOid, oids::kRsaEncryption), der::Null()});
    const Bytes version = der::Integer(0);
    const Bytes n = der::UnsignedInteger(rsa->n);
    const Bytes e = der::UnsignedInteger(rsa->e);
    const SecretBytes d = der::SecretUnsignedInteger(rsa->d.view());
    const SecretBytes p = der::SecretUnsignedInteger(rsa->p.view());
    const SecretBytes q = der::SecretUnsignedInteger(rsa->q.view());
    const SecretBytes dp = der::SecretUnsignedInteger(rsa->dp.view());
    const SecretBytes dq = der::SecretUnsignedInteger(rsa->dq.view());
    const SecretBytes qinv = der::SecretUnsignedInteger(rsa->qinv.view());
    // The list carries views, so the encoded parts are named locals that stay alive until the
    // sequence is built.
    inner = der::SecretSequence(
        {version, n, e, d.view(), p.view(), q.view(), dp.view(), dq.view(), qinv.view()});
  } else if (const EcPrivateKey* ec = key.ec()) {
    const internal::CurveInfo& info = internal::Info(ec->curve);
    algId = der::Sequence(
        {der::Tlv(der::kOid, oids::kEcPublicKey), der::Tlv(der::kOid, info.oidContents)});
    // The scalar padded to the order's length (RFC 5915 §3).
    static constexpr std::uint8_t kZeros[66] = {};
    static_assert(sizeof kZeros >= 66, "P-521 scalars have 66 bytes");
    // Only a scalar shorter than the field gets padding: 31 bytes in a 32-byte field get one zero.
    // The comparison prevents an unsigned wrap for longer scalars, and the cap keeps the view
    // inside kZeros.
    const std::size_t padding =
        std::min(info.fieldSize > ec->d.size() ? info.fieldSize - ec->d.size() : 0, sizeof kZeros);
    const Bytes version = der::Integer(1);
    const SecretBytes octets =
        der::SecretTlv(der::kOctetString, {ByteView(kZeros, padding), ec->d.view()});
    const Bytes pub = der::Tlv(der::ContextConstructed(1), der::BitStringBytes(ec->point));
    // The [0] parameters are left out because algId already names the curve; ParsePkcs8PrivateKey
    // hands it back as the hint on reading.
    inner = der::SecretSequence({version, octets.view(), pub});
  } else if (const Ed25519PrivateKey* ed = key.ed25519()) {
    algId = der::Sequence({der::Tlv(der::kOid, oids::kEd25519)});
    inner = der::SecretTlv(der::kOctetString, {ed->seed.view()});
  } else {
    return Error("unsupported private key type " + key.TypeName());
  }
  const Bytes version = der::Integer(0);
  // For Ed25519 this is the second OCTET STRING layer: the 32-byte seed becomes 34 bytes in inner
  // and 36 here.
  const SecretBytes octets = der::SecretTlv(der::kOctetString, {inner.view()});
  return der::SecretSequence({version, algId, octets.view()});
}

// ---- PrivateKey ------------------------------------------------------------

std::string PrivateKey::TypeName() const {
  if (rsa()) return "RSA";
  if (ec()) return "ECDSA";
  if (ed25519()) return "Ed25519";
  // std::get throws if v_ holds another alternative, so a new key type needs its own test above
  // this line.
  return std::get<OtherPrivateKey>(v_).typeName;
}

namespace {

PublicKey PublicHalf(const PrivateKey& key) {
  PublicKey pub;
  if (const RsaPrivateKey* r = key.rsa()) {
    pub.kind = PublicKeyKind::kRsa;
    pub.rsaModulus = r->n;
    pub.rsaExponent = r->e;
  } else if (const EcPrivateKey* e = key.ec()) {
    pub.kind = PublicKeyKind::kEcdsa;
    pub.curve = e->curve;
    pub.ecPoint = e->point;
  } else if (const Ed25519PrivateKey* ed = key.ed25519()) {
    pub.kind = PublicKeyKind::kEd25519;
    pub.raw = ed->publicKey;
  } else {
    // ML-DSA private keys end up here too, with their OID and no public bytes, so SamePublicKey
    // returns false for them.
    pub.kind = PublicKeyKind::kOther;
    pub.algorithmOid = std::get<OtherPrivateKey>(key.value()).algorithmOid;
  }
  return pub;
}

}  // namespace

// PublicHalf reads v_ through *this, so v_ must be initialised first. Members are initialised in
// the order the class declares them, not in the order written here.
PrivateKey::PrivateKey(Value v) : v_(std::move(v)), public_(PublicHalf(*this)) {}

}  // namespace olvanta::certs
