#!/usr/bin/env python3
"""Files for the end-to-end run, written into FOLDER beside copies of
examples/ (see examples/README.md):

  hostile.crt      self-signed, common name <img src=x onerror=...> and an
                   organisation with markup, to be shown as text
  soon.crt         self-signed, expires 45 days after this run
  broken.crt       a PEM block whose Base64 is damaged (a file in state error)
  notes.txt        an unsupported file type
  bundle-1000.pem  1,000 distinct certificates: one CA and 999 leaves it signed

    python3 tests/e2e/fixtures.py FOLDER
"""

import datetime
import pathlib
import shutil
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

HOSTILE_CN = '<img src=x onerror="window.__olvantaInjected=1">'


def name(cn, org="Olvanta E2E"):
    return x509.Name(
        [x509.NameAttribute(NameOID.ORGANIZATION_NAME, org), x509.NameAttribute(NameOID.COMMON_NAME, cn)]
    )


def build(subject, key, issuer, issuer_key, serial, not_before, not_after, ca=False, dns=None):
    b = (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer)
        .public_key(key.public_key())
        .serial_number(serial)
        .not_valid_before(not_before)
        .not_valid_after(not_after)
        .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True)
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key()), critical=False)
    )
    if dns:
        b = b.add_extension(x509.SubjectAlternativeName([x509.DNSName(dns)]), critical=False)
        b = b.add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
    return b.sign(issuer_key, hashes.SHA256())


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    examples = pathlib.Path(__file__).resolve().parents[2] / "examples"
    for f in examples.iterdir():
        if f.suffix in (".crt", ".der", ".key", ".pfx"):
            shutil.copy(f, out / f.name)

    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    start = datetime.datetime(2025, 1, 1, tzinfo=datetime.timezone.utc)
    end = datetime.datetime(2045, 1, 1, tzinfo=datetime.timezone.utc)
    key = ec.generate_private_key(ec.SECP256R1())

    hostile = name(HOSTILE_CN, org="<b>Bold & Co</b>")
    (out / "hostile.crt").write_bytes(pem(build(hostile, key, hostile, key, 7, start, end, dns="hostile.example.test")))

    soon = name("soon.example.test")
    until = now + datetime.timedelta(days=45, hours=12)
    (out / "soon.crt").write_bytes(pem(build(soon, key, soon, key, 8, start, until, dns="soon.example.test")))

    (out / "broken.crt").write_text("-----BEGIN CERTIFICATE-----\nMIIB*not*base64*\n-----END CERTIFICATE-----\n")
    (out / "notes.txt").write_text("not a certificate\n")

    ca_name = name("Bulk CA")
    ca = build(ca_name, key, ca_name, key, 1000, start, end, ca=True)
    leaf_key = ec.generate_private_key(ec.SECP256R1())
    blocks = [pem(ca)]
    for i in range(1, 1000):
        cn = f"bulk-{i:04d}.example.test"
        blocks.append(pem(build(name(cn), leaf_key, ca_name, key, 1000 + i, start, end, dns=cn)))
    (out / "bundle-1000.pem").write_bytes(b"".join(blocks))


if __name__ == "__main__":
    main()
