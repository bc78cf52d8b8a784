#!/usr/bin/env python3
"""Fixtures of the conversion tests, made with Python's cryptography package.

Three-certificate chains (root, intermediate, leaf) with the leaf key in the
three text forms the readers take, so that every conversion starts from a
key read in another encoding than the one written:

  rsa/      RSA 2048 chain; leaf.key is PKCS#1 ("RSA PRIVATE KEY")
  ec/       P-384 chain; leaf.key is SEC 1 ("EC PRIVATE KEY")
  ed25519/  Ed25519 chain; leaf.key is PKCS#8
  small/    a self-signed P-256 certificate whose private scalar is 0x1234,
            so that its PKCS#8 form needs 30 bytes of zero padding; key in
            SEC 1 without the public key
  p521/     a self-signed P-521 certificate, key SEC 1
  odd/      a self-signed certificate whose common name holds a line feed
            and a PEM END line, and one with "+", "<" and quotes

Next to each key, leaf.pkcs8.pem is OpenSSL's own unencrypted PKCS#8 form of
it (through cryptography), the reference for the key encoder.

Keys are random, so the outputs are committed; dates are fixed."""
import datetime
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, rsa
from cryptography.x509.oid import NameOID

HERE = os.path.dirname(os.path.abspath(__file__))


def when(y):
    return datetime.datetime(y, 1, 1, tzinfo=datetime.timezone.utc)


def name(cn):
    return x509.Name([
        x509.NameAttribute(NameOID.COUNTRY_NAME, "US"),
        x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Olvanta Convert Tests"),
        x509.NameAttribute(NameOID.COMMON_NAME, cn),
    ])


def cert(subject, issuer, pub, signer, serial, ca, hash_alg):
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer).public_key(pub)
         .serial_number(serial).not_valid_before(when(2025)).not_valid_after(when(2045))
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    return b.sign(signer, hash_alg)


def write(rel, data):
    p = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "wb") as f:
        f.write(data)


def pem(c):
    return c.public_bytes(serialization.Encoding.PEM)


def pkcs8(k):
    return k.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                           serialization.NoEncryption())


def chain(folder, gen, hash_alg, key_format):
    rk, ik, lk = gen(), gen(), gen()
    root = cert(name(folder + " Root CA"), name(folder + " Root CA"), rk.public_key(), rk, 1, True,
                hash_alg)
    inter = cert(name(folder + " Intermediate CA"), root.subject, ik.public_key(), rk, 2, True,
                 hash_alg)
    leaf = cert(name(folder + ".example.test"), inter.subject, lk.public_key(), ik, 3, False,
                hash_alg)
    write(f"{folder}/root.pem", pem(root))
    write(f"{folder}/inter.pem", pem(inter))
    write(f"{folder}/leaf.pem", pem(leaf))
    write(f"{folder}/leaf.der", leaf.public_bytes(serialization.Encoding.DER))
    write(f"{folder}/leaf.key",
          lk.private_bytes(serialization.Encoding.PEM, key_format, serialization.NoEncryption()))
    write(f"{folder}/leaf.pkcs8.pem", pkcs8(lk))


def self_signed(folder, key, cn, key_bytes):
    c = cert(name(cn), name(cn), key.public_key(), key, 9, True, hashes.SHA256())
    write(f"{folder}/cert.pem", pem(c))
    write(f"{folder}/cert.key", key_bytes)
    write(f"{folder}/cert.pkcs8.pem", pkcs8(key))


chain("rsa", lambda: rsa.generate_private_key(65537, 2048), hashes.SHA256(),
      serialization.PrivateFormat.TraditionalOpenSSL)
chain("ec", lambda: ec.generate_private_key(ec.SECP384R1()), hashes.SHA384(),
      serialization.PrivateFormat.TraditionalOpenSSL)
chain("ed25519", ed25519.Ed25519PrivateKey.generate, None, serialization.PrivateFormat.PKCS8)

# SEC 1 without the optional public key and with a minimal-length scalar:
# ECPrivateKey { 1, OCTET STRING (0x12 0x34), [0] prime256v1 }.
small = ec.derive_private_key(0x1234, ec.SECP256R1())
small_sec1 = bytes.fromhex("3013020101040212 34a00a06082a8648ce3d030107".replace(" ", ""))
import base64  # noqa: E402

small_pem = (b"-----BEGIN EC PRIVATE KEY-----\n" + base64.b64encode(small_sec1) +
             b"\n-----END EC PRIVATE KEY-----\n")
self_signed("small", small, "Small Scalar", small_pem)

p521 = ec.generate_private_key(ec.SECP521R1())
self_signed("p521", p521, "P-521 Test",
            p521.private_bytes(serialization.Encoding.PEM,
                               serialization.PrivateFormat.TraditionalOpenSSL,
                               serialization.NoEncryption()))

odd_key = ec.generate_private_key(ec.SECP256R1())
for fname, cn in [("newline", "Line\n-----END CERTIFICATE-----\n# x"),
                  ("markup", "R&D <Lab> \"q\" 'a' a+b")]:
    c = cert(name(cn), name(cn), odd_key.public_key(), odd_key, 7, True, hashes.SHA256())
    write(f"odd/{fname}.pem", pem(c))
