#!/usr/bin/env python3
"""Committed seeds of the hostile shapes that random mutation does not build.

    fuzz/make_hostile_seeds.py        # rewrites fuzz/corpus/<target>/hostile-*

A mutated fixture almost never turns into many certificates that share one
name, a long chain, an RSA key with a huge public exponent or an object
identifier with a long arc: each needs many consistent bytes at once. These
seeds hand the fuzzers small forms of those shapes (a few kilobytes to about
60 KB, within the targets' -max_len) so that their mutations start from inside
the bounded code paths:

- same-named pools: certificates with one subject and issuer name and keys
  of their own, signed by a key outside the pool (48 of them, with and
  without key identifiers, and 140 in a PKCS#7 bundle, more than one
  certificate may try), and renewals that share a name and sign each other;
- a deep chain: a line of P-256 certificates, each issued by the one before,
  with leaves under the last levels, in shuffled order (depth 80; 24 for the
  conversions, which write every certificate's chain);
- large RSA public exponents: an issuer whose exponent lies just past the
  accepted bound (2^64 + 1) and one whose exponent is nearly as long as its
  modulus, each with a leaf it signed;
- long object-identifier arcs: names with a UUID arc (2.25.<128 bits>), an
  arc of the longest accepted length (32 encoded bytes) and one byte more.

Python 3.11 with the cryptography package (48); keys are random, so the
outputs are committed. Multi-file seeds join files with the separator of the
fuzz targets (fuzz/README.md).
"""
import datetime
import glob
import math
import os
import random
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.serialization import pkcs7
from cryptography.hazmat.primitives.asymmetric import ec, rsa
from cryptography.x509.oid import NameOID

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
SEP = b"\x00\xffNEXT\xff\x00"
MAX_SEED = 64 * 1024

NOT_BEFORE = datetime.datetime(2025, 1, 1, tzinfo=datetime.timezone.utc)
NOT_AFTER = datetime.datetime(2030, 1, 1, tzinfo=datetime.timezone.utc)


def name(cn):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, cn)])


def p256():
    return ec.generate_private_key(ec.SECP256R1())


def cert(subject, issuer, public_key, signing_key, serial, ca=True, ski=None, aki=None):
    b = (x509.CertificateBuilder()
         .subject_name(subject).issuer_name(issuer).public_key(public_key)
         .serial_number(serial).not_valid_before(NOT_BEFORE).not_valid_after(NOT_AFTER)
         .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if ski is not None:
        b = b.add_extension(x509.SubjectKeyIdentifier(ski), critical=False)
    if aki is not None:
        b = b.add_extension(x509.AuthorityKeyIdentifier(aki, None, None), critical=False)
    return b.sign(signing_key, hashes.SHA256())


def pem(certs):
    return b"".join(c.public_bytes(serialization.Encoding.PEM) for c in certs)


def ski_of(key):
    return x509.SubjectKeyIdentifier.from_public_key(key.public_key()).digest


# ---- shapes ---------------------------------------------------------------------------

def same_named_pools():
    outside = p256()
    same = name("Same Name CA")
    seeds = {}
    # Each has a key of its own but is signed by the outside key: every one is
    # a candidate issuer of every other and none verifies.
    keys = [p256() for _ in range(48)]
    pool = [cert(same, same, k.public_key(), outside, 1000 + i) for i, k in enumerate(keys)]
    seeds["hostile-same-named-48"] = pem(pool)
    # More candidates than one certificate may try (past the per-certificate
    # cap of the bounded search), as a PKCS#7 bundle to stay small.
    crowd = [cert(same, same, p256().public_key(), outside, 4000 + i) for i in range(140)]
    seeds["hostile-same-named-140-p7b"] = pkcs7.serialize_certificates(crowd, serialization.Encoding.DER)
    # The same with key identifiers: each names the next one's key as its
    # issuer, so the likely candidate is known and still fails.
    seeds["hostile-same-named-48-keyids"] = pem(
        [cert(same, same, k.public_key(), outside, 2000 + i, ski=ski_of(k),
              aki=ski_of(keys[(i + 1) % len(keys)])) for i, k in enumerate(keys)])
    # Renewals: four self-signed CAs of one name, a leaf under the newest,
    # and half the pool above in another file.
    renewals = [p256() for _ in range(4)]
    cas = [cert(same, same, k.public_key(), k, 3000 + i, ski=ski_of(k)) for i, k in enumerate(renewals)]
    leaf_key = p256()
    leaf = cert(name("leaf.example.test"), same, leaf_key.public_key(), renewals[-1], 3100, ca=False,
                aki=ski_of(renewals[-1]))
    seeds["hostile-renewals-and-pool"] = SEP.join(
        [pem(cas), pem([leaf]), pem(pool[:24])])
    return seeds


def deep_chain(depth=80, leaves=6):
    keys = [p256() for _ in range(depth)]
    chain = [cert(name("Root 0"), name("Root 0"), keys[0].public_key(), keys[0], 1)]
    for i in range(1, depth):
        chain.append(cert(name(f"Level {i}"), name(f"Level {i - 1}" if i > 1 else "Root 0"),
                          keys[i].public_key(), keys[i - 1], 1 + i))
    # The leaves hang under the last few levels.
    for j in range(leaves):
        k = p256()
        chain.append(cert(name(f"leaf {j}"), chain[depth - 1 - j].subject, k.public_key(),
                          keys[depth - 1 - j], 10000 + j, ca=False))
    rng = random.Random(7)
    shuffled = chain[:]
    rng.shuffle(shuffled)
    return pem(shuffled)


def rsa_with_exponent(bits, e):
    """An RSA key of `bits` with public exponent `e` (primes from a generated key)."""
    base = rsa.generate_private_key(public_exponent=65537, key_size=bits).private_numbers()
    p, q = base.p, base.q
    lam = (p - 1) * (q - 1) // math.gcd(p - 1, q - 1)
    while math.gcd(e, lam) != 1:
        e += 2
    d = pow(e, -1, lam)
    numbers = rsa.RSAPrivateNumbers(p, q, d, d % (p - 1), d % (q - 1), pow(q, -1, p),
                                    rsa.RSAPublicNumbers(e, p * q))
    return numbers.private_key(unsafe_skip_rsa_key_validation=True)


def large_exponents():
    seeds = {}
    for label, e in (("65-bit", (1 << 64) + 1), ("2047-bit", (1 << 2046) + 1)):
        issuer_key = rsa_with_exponent(2048, e)
        issuer = cert(name(f"Exponent {label} CA"), name(f"Exponent {label} CA"),
                      issuer_key.public_key(), issuer_key, 1)
        leaf_key = p256()
        leaf = cert(name(f"leaf under {label}"), issuer.subject, leaf_key.public_key(), issuer_key, 2,
                    ca=False)
        seeds[f"hostile-exponent-{label}"] = SEP.join([pem([issuer]), pem([leaf])])
    return seeds


# Minimal DER writing for the names that cryptography will not encode (arcs
# above 128 bits).
def tlv(tag, content):
    n = len(content)
    if n < 0x80:
        return bytes([tag, n]) + content
    size = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(size)]) + size + content


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def base128(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def oid(*arcs):
    return tlv(0x06, bytes([arcs[0] * 40 + arcs[1]]) + b"".join(base128(a) for a in arcs[2:]))


def long_arcs():
    """Self-signed P-256 certificates whose subject holds an attribute 2.25.<arc>."""
    seeds = {}
    key = p256()
    spki = key.public_key().public_bytes(serialization.Encoding.DER,
                                         serialization.PublicFormat.SubjectPublicKeyInfo)
    ecdsa_sha256 = seq(oid(1, 2, 840, 10045, 4, 3, 2))
    validity = seq(tlv(0x17, b"250101000000Z"), tlv(0x17, b"300101000000Z"))
    uuid_arc = 329800735698586629295641978511506172918
    for label, arc in (("uuid", uuid_arc), ("32-bytes", (1 << 224) - 1), ("33-bytes", 1 << 224)):
        subject = seq(tlv(0x31, seq(oid(2, 5, 4, 3), tlv(0x0C, f"arc {label}".encode()))),
                      tlv(0x31, seq(oid(2, 25, arc), tlv(0x0C, b"value"))))
        tbs = seq(tlv(0xA0, tlv(0x02, b"\x02")), tlv(0x02, b"\x01"), ecdsa_sha256, subject, validity,
                  subject, spki)
        signature = key.sign(tbs, ec.ECDSA(hashes.SHA256()))
        seeds[f"hostile-arc-{label}"] = seq(tbs, ecdsa_sha256, tlv(0x03, b"\x00" + signature))
    return seeds


def write(target, seeds):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    for old in glob.glob(os.path.join(d, "hostile-*")):
        os.remove(old)
    for n, data in sorted(seeds.items()):
        if len(data) > MAX_SEED:
            raise SystemExit(f"{target}/{n}: {len(data)} bytes, above {MAX_SEED}")
        with open(os.path.join(d, n), "wb") as fh:
            fh.write(data)
        print(f"fuzz/corpus/{target}/{n}: {len(data)} bytes")


def main():
    if len(sys.argv) != 1:
        print(__doc__, file=sys.stderr)
        return 64
    files = {}
    files.update(same_named_pools())
    files["hostile-deep-chain"] = deep_chain()
    files.update(large_exponents())
    arcs = long_arcs()
    # The pools, chains and exponents meet in Analyze and in the conversions;
    # the arcs are names, read by the certificate reader and printed.
    write("analyze_fuzzer", {**files, **{k: v for k, v in arcs.items()}})
    # Every certificate to every target costs the square of the depth: the
    # conversions get a shorter line.
    write("convert_fuzzer", {"hostile-deep-chain-24": deep_chain(24, 4),
                             **{k: v for k, v in files.items() if "exponent" in k}})
    write("x509_fuzzer", {**arcs, **{
        k: x509.load_pem_x509_certificate(v.split(SEP)[0]).public_bytes(serialization.Encoding.DER)
        for k, v in files.items() if "exponent" in k}})
    return 0


if __name__ == "__main__":
    sys.exit(main())
