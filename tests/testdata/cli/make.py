#!/usr/bin/env python3
"""Fixtures for the command-line tests: certificates whose names hold what a
terminal would act on (an OSC title sequence, a screen clear, a right-to-left
override, a C1 control). Made with Python's cryptography package; keys are
random, so the outputs are committed."""
import datetime
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

here = os.path.dirname(os.path.abspath(__file__))

# ESC ] 0 ; title BEL, ESC [ 2 J, U+202E, U+009B (C1 CSI).
HOSTILE_CN = "\x1b]0;pwned\x07\x1b[2Jevil\u202egpj.pem\u009b31m"


def when(y):
    return datetime.datetime(y, 1, 1, tzinfo=datetime.timezone.utc)


def self_signed(cn, path):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(0x2001)
            .not_valid_before(when(2025)).not_valid_after(when(2035))
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(os.path.join(here, path), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))


self_signed(HOSTILE_CN, "terminal-escape.pem")
