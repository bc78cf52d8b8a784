#!/usr/bin/env python3
"""Writes hand-costly-kdf.p12: a small PFX that asks for as much key
derivation as every single count allows.

Each derivation stays at the reader's per-derivation limit of 2,000,000
iterations, and the file opens with no password: its MAC (HMAC-SHA-1 by the
RFC 7292 appendix B.2 derivation) is keyed with the zero-length password,
which is only found by the second MAC check. One encryptedData item
(pbeWithSHAAnd3-KeyTripleDES-CBC: three derivation blocks) holds one shrouded
key bag under the same scheme and no certificate, so a chain reading fails
only after everything was decrypted, and a certificates-only reading would
start again. The key is random, so the output is committed.

Run from anywhere: python3 tests/testdata/read/gen_costly.py (about a minute)
"""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from cryptography.hazmat.primitives import serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402

import pkcs12build as p  # noqa: E402

ITERATIONS = 2_000_000


def main() -> None:
    key = ec.generate_private_key(ec.SECP256R1())
    pkcs8 = key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                              serialization.NoEncryption())
    zero = b""
    scheme = p.Pbe3Des(iterations=ITERATIONS, bmp=zero)
    bags = p.safe_contents(p.shrouded_key_bag(pkcs8, "", scheme))
    data = p.pfx([p.encrypted_item(bags, "", scheme)], "", mac="sha1", iterations=ITERATIONS,
                 bmp=zero)
    (HERE / "hand-costly-kdf.p12").write_bytes(data)


if __name__ == "__main__":
    main()
