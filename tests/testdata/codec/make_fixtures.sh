#!/usr/bin/env bash
# Regenerates the PEM/Base64 fixtures of codec_test. Keys are random, so the
# outputs are committed; rerun only when the fixtures must change.
#
# Certificates come from Python's `cryptography` (fixed validity dates);
# every other form is made by the openssl command-line tool, which the tests
# treat as the independent reference.
set -euo pipefail
cd "$(dirname "$0")"

python3 - <<'PY'
import datetime
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.x509.oid import NameOID

def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])

start = datetime.datetime(2025, 1, 1, tzinfo=datetime.timezone.utc)
end = datetime.datetime(2035, 1, 1, tzinfo=datetime.timezone.utc)

root_key = ec.generate_private_key(ec.SECP256R1())
leaf_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)

def cert(subject, issuer, pub, signer, serial, ca):
    b = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(name(issuer))
         .public_key(pub).serial_number(serial).not_valid_before(start).not_valid_after(end)
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    return b.sign(signer, hashes.SHA256())

root = cert("Codec Test Root", "Codec Test Root", root_key.public_key(), root_key, 1, True)
leaf = cert("codec.test", "Codec Test Root", leaf_key.public_key(), root_key, 2, False)
open("root.src.der", "wb").write(root.public_bytes(serialization.Encoding.DER))
open("leaf.src.der", "wb").write(leaf.public_bytes(serialization.Encoding.DER))
open("leaf_key.src.pem", "wb").write(leaf_key.private_bytes(
    serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
    serialization.NoEncryption()))
PY

for c in root leaf; do
  openssl x509 -inform DER -in "$c.src.der" -outform PEM -out "$c.pem"
  openssl x509 -in "$c.pem" -outform DER -out "$c.der"
done
# Base64 of a DER certificate without PEM lines, wrapped at 64 columns.
openssl base64 -in leaf.der -out leaf.b64
# A legacy encrypted key: RFC 1421 Proc-Type and DEK-Info headers.
openssl rsa -in leaf_key.src.pem -traditional -aes128 -passout pass:codec-test -out leaf_key_legacy_enc.pem
# The same key decrypted by openssl, as DER, to compare the decoded body of
# the unencrypted block with.
openssl rsa -in leaf_key.src.pem -traditional -outform DER -out leaf_key.der
openssl rsa -in leaf_key.src.pem -traditional -out leaf_key.pem
rm -f root.src.der leaf.src.der leaf_key.src.pem
