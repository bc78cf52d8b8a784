#!/usr/bin/env python3
"""Writes the example files that scripts/run.sh opens (see README.md here).

    python3 examples/generate.py [FOLDER]

Keys are random, so the outputs are committed; run this again only to
replace the whole set. Dates are fixed so the examples do not go stale.
"""

import datetime
import ipaddress
import pathlib
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.hazmat.primitives.serialization import pkcs12
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

PFX_PASSWORD = b"olvanta-example"


def utc(year, month, day):
    return datetime.datetime(year, month, day, tzinfo=datetime.timezone.utc)


def name(cn, org="Example Networks"):
    return x509.Name(
        [
            x509.NameAttribute(NameOID.COUNTRY_NAME, "DE"),
            x509.NameAttribute(NameOID.ORGANIZATION_NAME, org),
            x509.NameAttribute(NameOID.COMMON_NAME, cn),
        ]
    )


def certificate(subject, key, issuer, issuer_key, serial, not_before, not_after, ca, sans=(), eku=()):
    b = (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer)
        .public_key(key.public_key())
        .serial_number(serial)
        .not_valid_before(not_before)
        .not_valid_after(not_after)
        .add_extension(x509.BasicConstraints(ca=ca, path_length=0 if ca and issuer != subject else None), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=not ca,
                content_commitment=False,
                key_encipherment=not ca and isinstance(key, rsa.RSAPrivateKey),
                data_encipherment=False,
                key_agreement=False,
                key_cert_sign=ca,
                crl_sign=ca,
                encipher_only=False,
                decipher_only=False,
            ),
            critical=True,
        )
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), critical=False)
        .add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key()), critical=False
        )
    )
    if sans:
        b = b.add_extension(x509.SubjectAlternativeName(list(sans)), critical=False)
    if eku:
        b = b.add_extension(x509.ExtendedKeyUsage(list(eku)), critical=False)
    digest = hashes.SHA384() if isinstance(issuer_key, ec.EllipticCurvePrivateKey) and issuer_key.curve.name == "secp384r1" else hashes.SHA256()
    return b.sign(issuer_key, digest)


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent)
    root_key = ec.generate_private_key(ec.SECP384R1())
    inter_key = ec.generate_private_key(ec.SECP256R1())
    leaf_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    client_key = ec.generate_private_key(ec.SECP256R1())
    old_key = ec.generate_private_key(ec.SECP256R1())

    root_name = name("Example Root CA")
    inter_name = name("Example Issuing CA")
    root = certificate(root_name, root_key, root_name, root_key, 0x1001, utc(2025, 1, 1), utc(2050, 1, 1), True)
    inter = certificate(inter_name, inter_key, root_name, root_key, 0x2001, utc(2025, 1, 1), utc(2045, 1, 1), True)
    server_eku = [ExtendedKeyUsageOID.SERVER_AUTH]
    leaf = certificate(
        name("www.example.test"),
        leaf_key,
        inter_name,
        inter_key,
        0x3001,
        utc(2025, 6, 1),
        utc(2040, 6, 1),
        False,
        sans=[
            x509.DNSName("www.example.test"),
            x509.DNSName("example.test"),
            x509.IPAddress(ipaddress.ip_address("192.0.2.10")),
        ],
        eku=server_eku,
    )
    client = certificate(
        name("Client Alice"),
        client_key,
        inter_name,
        inter_key,
        0x3002,
        utc(2025, 6, 1),
        utc(2040, 6, 1),
        False,
        sans=[x509.RFC822Name("alice@example.test")],
        eku=[ExtendedKeyUsageOID.CLIENT_AUTH],
    )
    expired = certificate(
        name("legacy.example.test"),
        old_key,
        inter_name,
        inter_key,
        0x3003,
        utc(2025, 1, 1),
        utc(2025, 3, 1),
        False,
        sans=[x509.DNSName("legacy.example.test")],
        eku=server_eku,
    )

    (out / "example-root-ca.crt").write_bytes(pem(root))
    (out / "example-issuing-ca.der").write_bytes(inter.public_bytes(serialization.Encoding.DER))
    (out / "www.example.test.crt").write_bytes(pem(leaf))
    (out / "www.example.test.key").write_bytes(
        leaf_key.private_bytes(
            serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
        )
    )
    encryption = (
        serialization.PrivateFormat.PKCS12.encryption_builder()
        .kdf_rounds(100_000)
        .key_cert_algorithm(pkcs12.PBES.PBESv2SHA256AndAES256CBC)
        .hmac_hash(hashes.SHA256())
        .build(PFX_PASSWORD)
    )
    (out / "client-alice.pfx").write_bytes(
        pkcs12.serialize_key_and_certificates(b"Client Alice", client_key, client, [inter], encryption)
    )
    (out / "legacy.example.test.crt").write_bytes(pem(expired))


if __name__ == "__main__":
    main()
