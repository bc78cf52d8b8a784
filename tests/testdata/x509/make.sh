#!/usr/bin/env bash
# Fixtures of the X.509 reader, key codec and signature tests.
#
#   keys/   private keys made by Python `cryptography` and `openssl genpkey`,
#           with OpenSSL's re-encodings of each (the references the key tests
#           compare against): <k>.p8.der (openssl pkcs8 -topk8 -nocrypt),
#           <k>.trad.der (PKCS#1 / SEC 1), <k>.spki.der (openssl pkey -pubout).
#   certs/  certificates with fixed dates made by Python `cryptography`
#           (one self-signed certificate per signature algorithm, an RSA root
#           and a leaf with every extension the reader decodes); SHA-1 and
#           MD5 certificates are signed by hand over a rewritten TBS.
#   openssl_view.tsv
#           OpenSSL's view of these certificates and of the external corpus
#           under $OLVANTA_EXTERNAL_DIR: path, SHA-256 and SHA-1 fingerprints,
#           serial, notBefore, notAfter, subject alternative names, and for
#           self-issued ones whether `openssl verify -check_ss_sig` accepts the
#           self-signature ("ok", "bad" for a signature failure, "other" for
#           any other verify error; "-" when issuer and subject differ).
#
# Keys are random: the outputs are committed, and running this again replaces
# them all. Requires openssl 3 and python3 with cryptography >= 43.
set -euo pipefail
cd "$(dirname "$0")"
EXT=${OLVANTA_EXTERNAL_DIR:-$(cd ../../../../shared/testdata/external && pwd)}

rm -rf keys certs
mkdir -p keys certs

python3 - <<'EOF'
import datetime
import ipaddress

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, mldsa, padding, rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID, ObjectIdentifier

UTC = datetime.timezone.utc
FROM = datetime.datetime(2025, 1, 1, tzinfo=UTC)
TO = datetime.datetime(2035, 1, 1, tzinfo=UTC)


def save_key(name, key):
    with open(f"keys/{name}.pem", "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def save_cert(name, cert):
    with open(f"certs/{name}.pem", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


def der_len(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, body):
    return bytes([tag]) + der_len(len(body)) + body


def children(body):
    out, i = [], 0
    while i < len(body):
        n = body[i + 1]
        h = 2
        if n & 0x80:
            k = n & 0x7F
            n = int.from_bytes(body[i + 2:i + 2 + k], "big")
            h = 2 + k
        out.append(body[i:i + h + n])
        i += h + n
    return out


def children_body(el):
    n = el[1]
    if n & 0x80:
        return el[2 + (n & 0x7F):]
    return el[2:]


def resign(cert, key, alg_id, sign):
    """The certificate with its signature algorithm replaced by the DER
    AlgorithmIdentifier `alg_id` and signed anew by `sign(tbs)`, for the
    hashes that cryptography no longer signs certificates with."""
    tbs, _, _ = children(children_body(cert.public_bytes(serialization.Encoding.DER)))
    parts = children(children_body(tbs))
    parts[2] = alg_id  # version, serial, signature, ...
    tbs = tlv(0x30, b"".join(parts))
    signature = sign(tbs)
    return tlv(0x30, tbs + alg_id + tlv(0x03, b"\x00" + signature))


def save_der_cert(name, der):
    x509.load_der_x509_certificate(der)  # must still parse
    with open(f"certs/{name}.pem", "w") as f:
        f.write(x509.load_der_x509_certificate(der).public_bytes(
            serialization.Encoding.PEM).decode())


def name(cn, o="Olvanta Test", c="US"):
    return x509.Name([
        x509.NameAttribute(NameOID.COUNTRY_NAME, c),
        x509.NameAttribute(NameOID.ORGANIZATION_NAME, o),
        x509.NameAttribute(NameOID.COMMON_NAME, cn),
    ])


def builder(subject, issuer, key, serial):
    return (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
            .public_key(key.public_key()).serial_number(serial)
            .not_valid_before(FROM).not_valid_after(TO))


rsa2048 = rsa.generate_private_key(public_exponent=65537, key_size=2048)
rsa3072 = rsa.generate_private_key(public_exponent=65537, key_size=3072)
curves = {"p224": ec.SECP224R1(), "p256": ec.SECP256R1(), "p384": ec.SECP384R1(),
          "p521": ec.SECP521R1()}
eckeys = {n: ec.generate_private_key(c) for n, c in curves.items()}
ed = ed25519.Ed25519PrivateKey.generate()
ml44 = mldsa.MLDSA44PrivateKey.generate()
save_key("rsa2048", rsa2048)
save_key("rsa3072", rsa3072)
for n, k in eckeys.items():
    save_key(n, k)
save_key("ed25519", ed)
save_key("mldsa44", ml44)
secp256k1 = ec.generate_private_key(ec.SECP256K1())
save_key("secp256k1", secp256k1)

# One self-signed certificate per signature algorithm.
pss = lambda h: padding.PSS(mgf=padding.MGF1(h), salt_length=padding.PSS.DIGEST_LENGTH)
sigs = [
    ("rsa-sha256", rsa2048, hashes.SHA256(), None),
    ("rsa-sha384", rsa3072, hashes.SHA384(), None),
    ("rsa-sha512", rsa2048, hashes.SHA512(), None),
    ("rsa-pss-sha256", rsa2048, hashes.SHA256(), pss(hashes.SHA256())),
    ("rsa-pss-sha384", rsa3072, hashes.SHA384(), pss(hashes.SHA384())),
    ("rsa-pss-sha512", rsa2048, hashes.SHA512(), pss(hashes.SHA512())),
    ("ecdsa-p224-sha256", eckeys["p224"], hashes.SHA256(), None),
    ("ecdsa-p256-sha256", eckeys["p256"], hashes.SHA256(), None),
    ("ecdsa-p384-sha384", eckeys["p384"], hashes.SHA384(), None),
    ("ecdsa-p521-sha512", eckeys["p521"], hashes.SHA512(), None),
    ("ed25519", ed, None, None),
]
for i, (n, key, h, pad) in enumerate(sigs):
    subject = name(n)
    b = builder(subject, subject, key, 1000 + i)
    if pad is not None:
        cert = b.sign(key, h, rsa_padding=pad)
    else:
        cert = b.sign(key, h)
    save_cert("sig-" + n, cert)

# SHA-1 and MD5: signed by hand over the TBS with the algorithm replaced.
SHA1_RSA = bytes.fromhex("300d06092a864886f70d0101050500")
MD5_RSA = bytes.fromhex("300d06092a864886f70d0101040500")
ECDSA_SHA1 = bytes.fromhex("300906072a8648ce3d0401")
for n, key, alg, sign in [
    ("rsa-sha1", rsa2048, SHA1_RSA,
     lambda t: rsa2048.sign(t, padding.PKCS1v15(), hashes.SHA1())),
    ("rsa-md5", rsa2048, MD5_RSA,
     lambda t: rsa2048.sign(t, padding.PKCS1v15(), hashes.MD5())),
    ("ecdsa-p256-sha1", eckeys["p256"], ECDSA_SHA1,
     lambda t: eckeys["p256"].sign(t, ec.ECDSA(hashes.SHA1()))),
]:
    subject = name(n)
    base = builder(subject, subject, key, 2000).sign(key, hashes.SHA256())
    save_der_cert("sig-" + n, resign(base, key, alg, sign))

# A CA and a leaf with every extension the reader decodes.
root_name = name("Olvanta Test Root")
root = (builder(root_name, root_name, rsa2048, 1)
        .add_extension(x509.BasicConstraints(ca=True, path_length=1), critical=True)
        .add_extension(x509.KeyUsage(digital_signature=False, content_commitment=False,
                                     key_encipherment=False, data_encipherment=False,
                                     key_agreement=False, key_cert_sign=True, crl_sign=True,
                                     encipher_only=False, decipher_only=False), critical=True)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(rsa2048.public_key()),
                       critical=False)
        .sign(rsa2048, hashes.SHA256()))
save_cert("root-rsa", root)

leaf_key = eckeys["p256"]
leaf = (builder(name("leaf.example.test"), root_name, leaf_key, 0x00A1B2)
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(x509.KeyUsage(digital_signature=True, content_commitment=False,
                                     key_encipherment=False, data_encipherment=False,
                                     key_agreement=True, key_cert_sign=False, crl_sign=False,
                                     encipher_only=False, decipher_only=True), critical=True)
        .add_extension(x509.ExtendedKeyUsage([
            ObjectIdentifier("1.3.6.1.5.5.7.3.7"), ExtendedKeyUsageOID.SERVER_AUTH,
            ObjectIdentifier("1.2.3.4"), ExtendedKeyUsageOID.CLIENT_AUTH,
            ObjectIdentifier("1.3.6.1.4.1.311.61.1.1")]), critical=False)
        .add_extension(x509.SubjectAlternativeName([
            x509.DNSName("leaf.example.test"),
            x509.DNSName("*.example.test"),
            x509.IPAddress(ipaddress.ip_address("192.0.2.1")),
            x509.IPAddress(ipaddress.ip_address("2001:db8::1:0:0:1")),
            x509.RFC822Name("admin@example.test"),
            x509.UniformResourceIdentifier("https://example.test/path"),
            x509.DirectoryName(name("dir")),
            x509.RegisteredID(ObjectIdentifier("1.2.3.5")),
        ]), critical=False)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(leaf_key.public_key()),
                       critical=False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
            rsa2048.public_key()), critical=False)
        .add_extension(x509.UnrecognizedExtension(ObjectIdentifier("1.3.6.1.4.1.99999.1"),
                                                  b"\x05\x00"), critical=True)
        .sign(rsa2048, hashes.SHA256()))
save_cert("leaf-rsa-signed", leaf)

# Names with every string type the reader decodes; a late expiry.
T = x509.name._ASN1Type
names = x509.Name([
    x509.NameAttribute(NameOID.COUNTRY_NAME, "DE", T.PrintableString),
    x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Bäckerei 😀", T.UTF8String),
    x509.NameAttribute(NameOID.ORGANIZATIONAL_UNIT_NAME, "Ünit 😀", T.BMPString),
    x509.NameAttribute(NameOID.LOCALITY_NAME, "Zürich 😀", T.UniversalString),
    x509.NameAttribute(NameOID.STATE_OR_PROVINCE_NAME, "Ile", T.T61String),
    x509.NameAttribute(NameOID.EMAIL_ADDRESS, "a@example.test", T.IA5String),
    x509.NameAttribute(NameOID.SERIAL_NUMBER, "0123 456", T.NumericString),
    x509.NameAttribute(NameOID.COMMON_NAME, "visible", T.VisibleString),
])
save_cert("names", builder(names, names, ed, 7).sign(ed, None))
late = (x509.CertificateBuilder().subject_name(name("late")).issuer_name(name("late"))
        .public_key(ed.public_key()).serial_number(8).not_valid_before(FROM)
        .not_valid_after(datetime.datetime(9999, 12, 31, 23, 59, 59, tzinfo=UTC))
        .sign(ed, None))
save_cert("late", late)

# Issuer and subject equal as text, not as encoded.
apart = (builder(
    x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "same", T.UTF8String)]),
    x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "same", T.PrintableString)]), ed, 9)
    .sign(ed, None))
save_cert("names-encoded-apart", apart)
EOF

# OpenSSL's own key types and its re-encodings of every key.
openssl genpkey -algorithm X25519 -out keys/x25519.pem 2>/dev/null
openssl genpkey -algorithm X448 -out keys/x448.pem 2>/dev/null
openssl genpkey -algorithm ED448 -out keys/ed448.pem 2>/dev/null
openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024 -out keys/rsapss.pem 2>/dev/null
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out keys/dsa.param 2>/dev/null
openssl genpkey -paramfile keys/dsa.param -out keys/dsa.pem 2>/dev/null
rm keys/dsa.param
for k in rsa2048 rsa3072 p224 p256 p384 p521 ed25519 secp256k1; do
  openssl pkcs8 -topk8 -nocrypt -in keys/$k.pem -outform DER -out keys/$k.p8.der
  openssl pkey -in keys/$k.pem -pubout -outform DER -out keys/$k.spki.der
done
openssl rsa -in keys/rsa2048.pem -traditional -outform DER -out keys/rsa2048.trad.der 2>/dev/null
for k in p224 p256 p384 p521 secp256k1; do
  openssl ec -in keys/$k.pem -outform DER -out keys/$k.trad.der 2>/dev/null
done
openssl ec -in keys/p256.pem -no_public -outform DER -out keys/p256.nopub.der 2>/dev/null
openssl ec -in keys/p256.pem -param_enc explicit -outform DER -out keys/p256.explicit.der 2>/dev/null
openssl ec -in keys/p384.pem -conv_form compressed -outform DER -out keys/p384.compressed.der 2>/dev/null
for k in x25519 x448 ed448 rsapss dsa mldsa44; do
  openssl pkcs8 -topk8 -nocrypt -in keys/$k.pem -outform DER -out keys/$k.p8.der 2>/dev/null ||
    openssl base64 -d -in <(grep -v -- ----- keys/$k.pem) -out keys/$k.p8.der
done

# OpenSSL's view of every certificate file (one certificate per file).
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
view() {  # view <label> <file> [der]
  local form=PEM
  [ "${3:-}" = der ] && form=DER
  local out
  out=$(openssl x509 -inform $form -in "$2" -noout -fingerprint -sha256 2>/dev/null) || return 0
  local sha256=${out#*=}
  local sha1
  sha1=$(openssl x509 -inform $form -in "$2" -noout -fingerprint -sha1)
  sha1=${sha1#*=}
  local serial
  serial=$(openssl x509 -inform $form -in "$2" -noout -serial)
  serial=${serial#serial=}
  local nb na
  nb=$(openssl x509 -inform $form -in "$2" -noout -startdate -dateopt iso_8601)
  na=$(openssl x509 -inform $form -in "$2" -noout -enddate -dateopt iso_8601)
  local san
  san=$(openssl x509 -inform $form -in "$2" -noout -ext subjectAltName 2>/dev/null |
    sed -n '2,$p' | sed 's/^ *//' | tr '\n' ' ' | sed 's/ *$//')
  # The self-signature as OpenSSL checks it, for self-issued certificates.
  local self=-
  if [ "$(openssl x509 -inform $form -in "$2" -noout -subject | cut -d= -f2-)" = \
    "$(openssl x509 -inform $form -in "$2" -noout -issuer | cut -d= -f2-)" ]; then
    openssl x509 -inform $form -in "$2" -out "$tmp"
    local result
    result=$(openssl verify -no_check_time -check_ss_sig -auth_level 0 -CAfile "$tmp" "$tmp" 2>&1 ||
      true)
    case $result in
      *": OK") self=ok ;;
      *"certificate signature failure"*) self=bad ;;
      *) self=other ;;
    esac
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$sha256" "$sha1" "$serial" "${nb#notBefore=}" \
    "${na#notAfter=}" "$san" "$self"
}
(
  for f in certs/*.pem; do view "$f" "$f"; done
  cd "$EXT"
  for f in pyca-cryptography-vectors/x509/*.pem pyca-cryptography-vectors/x509/custom/*.pem \
    pyca-cryptography-vectors/x509/ed25519/*.pem pyca-cryptography-vectors/x509/ed448/*.pem \
    pyca-cryptography-vectors/_newer-upstream/x509/*.pem \
    pyca-cryptography-vectors/_newer-upstream/x509/custom/*.pem \
    lamps-mldsa-certificates/*.crt; do
    # Single-certificate PEM files only.
    [ "$(grep -c 'BEGIN CERTIFICATE' "$f")" = 1 ] || continue
    view "ext:$f" "$f"
  done
  for f in pyca-cryptography-vectors/x509/*.der pyca-cryptography-vectors/x509/custom/*.der \
    pyca-cryptography-vectors/x509/PKITS_data/certs/*.crt ietf-hackathon-pqc-certificates/*/*_ta.der; do
    view "ext:$f" "$f" der
  done
) >openssl_view.tsv
echo "wrote $(wc -l <openssl_view.tsv) certificate views"

# OpenSSL's view of the unencrypted private keys of the external corpus: path
# and the SHA-256 of the SubjectPublicKeyInfo that `openssl pkey -pubout`
# writes for it (empty when OpenSSL cannot read the key).
(
  cd "$EXT/pyca-cryptography-vectors"
  for f in asymmetric/PKCS8/{ec_private_key,ecc_private_with_rfc5915_ext,nodompar_private.pkcs8,private,rsa_pss_2048,rsa_pss_2048_hash,rsa_pss_2048_hash_mask,rsa_pss_2048_hash_mask_diff,rsa_pss_2048_hash_mask_salt,unenc-dsa-pkcs8,unenc-rsa-pkcs8,withdompar_private.pkcs8,ec_oid_not_in_reg_private_2.pkcs8,bad-oid-dsa-key}.pem \
    asymmetric/DER_Serialization/{dsa.1024,ec_private_key,testrsa,unenc-dsa-pkcs8,unenc-rsa-pkcs8}.der \
    asymmetric/PEM_Serialization/{dsa_4096,ec_private_key,rsa-bad-1025-q-is-2}.pem \
    asymmetric/Traditional_OpenSSL_Serialization/{dsa.1024,testrsa}.pem \
    asymmetric/{Ed25519/ed25519,Ed448/ed448,X25519/x25519,X448/x448}-pkcs8.{der,pem} \
    _newer-upstream/asymmetric/EC/{ec-missing-curve,explicit_parameters_private_key,secp256r1-explicit-seed,secp256r1-explicit-no-seed}.pem \
    _newer-upstream/asymmetric/PKCS8/{ec-inconsistent-curve,ec-invalid-private-scalar}.pem; do
    form=PEM
    case $f in *.der) form=DER ;; esac
    spki=$(openssl pkey -inform $form -in "$f" -pubout -outform DER 2>/dev/null | sha256sum | cut -d' ' -f1) || spki=
    [ "$spki" = "$(printf '' | sha256sum | cut -d' ' -f1)" ] && spki=
    printf '%s\t%s\n' "$f" "$spki"
  done
) >openssl_keys.tsv
echo "wrote $(wc -l <openssl_keys.tsv) key views"
