"""An issuer whose RSA public exponent is 3,071 bits long, and leaves under it.

    python3 large_rsa_exponent.py OUTDIR [LEAVES]

writes
  large-exponent-issuer.pem  a self-signed root, RSA 3072-bit modulus with a
                             random odd 3,071-bit public exponent, followed by
                             LEAVES (default 100) Ed25519 leaf certificates
                             signed by it (SHA256-RSA)
  large-exponent-leaf.pem    one of those leaves alone
  usual-exponents.pem        for comparison, self-signed roots with the
                             exponents real keys use (3, 17, 65537) and one
                             of exactly 64 bits (the longest accepted)

Every verification with the large exponent costs about as much as a private-key
operation without CRT. The signatures are computed here with Python integers
(RSASSA-PKCS1-v1_5, RFC 8017 8.2.1), since no library signs with such a key.
"""

import hashlib
import math
import os
import secrets
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from cryptography.hazmat.primitives.asymmetric import rsa  # noqa: E402

import der  # noqa: E402
import x509build as xb  # noqa: E402

SHA256_DIGEST_INFO = bytes.fromhex("3031300d060960864801650304020105000420")
SHA256_RSA = der.seq(der.oid("1.2.840.113549.1.1.11"), der.null())


class RawRsa:
    """An RSA key from its primes and any public exponent."""

    def __init__(self, p: int, q: int, e: int):
        self.n = p * q
        self.e = e
        self.d = pow(e, -1, math.lcm(p - 1, q - 1))
        self.size = (self.n.bit_length() + 7) // 8

    def spki(self) -> bytes:
        rsa_public_key = der.seq(der.integer(self.n), der.integer(self.e))
        alg = der.seq(der.oid("1.2.840.113549.1.1.1"), der.null())
        return der.seq(alg, der.bit_string(rsa_public_key))

    def sign_sha256(self, message: bytes) -> bytes:
        t = SHA256_DIGEST_INFO + hashlib.sha256(message).digest()
        em = b"\x00\x01" + b"\xff" * (self.size - len(t) - 3) + b"\x00" + t
        s = pow(int.from_bytes(em, "big"), self.d, self.n)
        # Check the signature the way a verifier would.
        assert pow(s, self.e, self.n) == int.from_bytes(em, "big")
        return s.to_bytes(self.size, "big")


def primes(bits: int, e: int = 65537):
    """Two primes for a modulus of `bits` bits with which `e` makes a key."""
    while True:
        numbers = rsa.generate_private_key(
            public_exponent=3 if e == 3 else 65537, key_size=bits
        ).private_numbers()
        if math.gcd(e, (numbers.p - 1) * (numbers.q - 1)) == 1:
            return numbers.p, numbers.q


def exponent_for(p: int, q: int, bits: int) -> int:
    phi = (p - 1) * (q - 1)
    while True:
        e = secrets.randbits(bits) | (1 << (bits - 1)) | 1
        if math.gcd(e, phi) == 1:
            return e


def signed(tbs: bytes, key: RawRsa) -> bytes:
    return der.seq(tbs, SHA256_RSA, der.bit_string(key.sign_sha256(tbs)))


def tbs(serial: int, issuer: bytes, subject: bytes, spki: bytes, extensions) -> bytes:
    return xb.tbs_certificate(
        serial=serial,
        sigalg_id=SHA256_RSA,
        issuer=issuer,
        not_before=xb.VALID_FROM,
        not_after=xb.VALID_TO,
        subject=subject,
        spki=spki,
        extensions=extensions,
    )


def root(key: RawRsa, subject: bytes, serial: int = 1) -> bytes:
    exts = [xb.basic_constraints(True), xb.key_usage("keyCertSign", "cRLSign")]
    return signed(tbs(serial, subject, subject, key.spki(), exts), key)


def main() -> None:
    out = sys.argv[1]
    leaves = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(out, exist_ok=True)

    p, q = primes(3072)
    issuer_key = RawRsa(p, q, exponent_for(p, q, 3071))
    assert issuer_key.e.bit_length() == 3071
    issuer_name = xb.name(("O", "Crafted"), ("CN", "Large Exponent Root"))
    bundle = [root(issuer_key, issuer_name)]
    leaf_spki = xb.spki_der(xb.gen_ed25519().public_key())
    for i in range(leaves):
        subject = xb.name(("CN", f"leaf-{i:03d}.example.test"))
        bundle.append(signed(tbs(100 + i, issuer_name, subject, leaf_spki, []), issuer_key))
    with open(os.path.join(out, "large-exponent-issuer.pem"), "w") as f:
        f.write("".join(xb.cert_pem(c) for c in bundle))
    with open(os.path.join(out, "large-exponent-leaf.pem"), "w") as f:
        f.write(xb.cert_pem(bundle[1]))

    usual = []
    for e, label in ((3, "3"), (17, "17"), (65537, "65537"), (None, "64-bit")):
        p, q = primes(2048, e or 65537)
        e = e or exponent_for(p, q, 64)
        usual.append(root(RawRsa(p, q, e), xb.name(("CN", f"Exponent {label}"))))
    with open(os.path.join(out, "usual-exponents.pem"), "w") as f:
        f.write("".join(xb.cert_pem(c) for c in usual))


if __name__ == "__main__":
    main()
