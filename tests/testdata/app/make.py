#!/usr/bin/env python3
"""Fixtures for the application tests: a small chain with its key, a PKCS#12
file of that chain, and files that cannot be used. Made with Python's
cryptography package and the openssl CLI; keys are random, so the outputs are
committed."""
import datetime
import os
import subprocess

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

here = os.path.dirname(os.path.abspath(__file__))
os.chdir(here)


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Olvanta Tests"),
                      x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def when(y, m=1, d=1):
    return datetime.datetime(y, m, d, tzinfo=datetime.timezone.utc)


root_key = ec.generate_private_key(ec.SECP256R1())
leaf_key = ec.generate_private_key(ec.SECP256R1())
root = (x509.CertificateBuilder().subject_name(name("Test Root CA")).issuer_name(name("Test Root CA"))
        .public_key(root_key.public_key()).serial_number(0x1000)
        .not_valid_before(when(2025)).not_valid_after(when(2035))
        .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
        .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(root_key.public_key()), critical=False)
        .sign(root_key, hashes.SHA256()))
leaf = (x509.CertificateBuilder().subject_name(name("app.example.test")).issuer_name(root.subject)
        .public_key(leaf_key.public_key()).serial_number(0x1001)
        .not_valid_before(when(2025)).not_valid_after(when(2030))
        .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
        .add_extension(x509.SubjectAlternativeName([x509.DNSName("app.example.test")]), critical=False)
        .sign(root_key, hashes.SHA256()))

with open("root.pem", "wb") as f:
    f.write(root.public_bytes(serialization.Encoding.PEM))
with open("leaf.pem", "wb") as f:
    f.write(leaf.public_bytes(serialization.Encoding.PEM))
with open("leaf.key", "wb") as f:
    f.write(leaf_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                   serialization.NoEncryption()))
subprocess.run(["openssl", "pkcs12", "-export", "-inkey", "leaf.key", "-in", "leaf.pem", "-certfile",
                "root.pem", "-passout", "pass:test-pass", "-out", "chain.pfx"], check=True)
open("empty.pem", "wb").close()
with open("junk.crt", "w") as f:
    f.write("not a certificate\n")
