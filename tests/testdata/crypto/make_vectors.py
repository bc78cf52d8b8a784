#!/usr/bin/env python3
"""Writes vectors.txt, the known-answer vectors of tests/crypto_test.cpp.

Every expected value comes from a tool other than the code under test:
  * cipher  - the `openssl enc` command (RC2 and 3DES through the legacy provider)
  * ec      - Python `cryptography` (d*G of fixed private scalars)
  * pbkdf2  - Python hashlib.pbkdf2_hmac
  * p12kdf  - the RFC 7292 appendix B.2 derivation written out below with hashlib
  * shake   - Python hashlib.shake_128 / shake_256
  * pbe, pbes2, mac - fields pulled out of PKCS#12 files written by
    `openssl pkcs12 -export` (legacy RC2-40/3DES, RC2-128, and PBES2 AES-256),
    with the plaintext they must decrypt to.

Line format: a kind, then space-separated fields; byte strings in lower-case
hexadecimal, "-" for an empty one. Lines starting with "#" are comments.
The PKCS#12 files use a freshly generated key, so the output differs from run
to run; the committed vectors.txt is the reference.

Usage: python3 make_vectors.py   (writes vectors.txt beside this script)
"""
import hashlib
import os
import subprocess
import tempfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec

HERE = os.path.dirname(os.path.abspath(__file__))
LINES = []


def h(b):
    return b.hex() if b else "-"


def emit(*fields):
    LINES.append(" ".join(str(f) for f in fields))


def label_bytes(label, n):
    """Deterministic test bytes: SHA-512 blocks of a label."""
    out = b""
    i = 0
    while len(out) < n:
        out += hashlib.sha512(f"{label}/{i}".encode()).digest()
        i += 1
    return out[:n]


# --- CBC ciphers through `openssl enc` --------------------------------------
CIPHERS = [  # (our name, openssl enc name, key size, block size, legacy)
    ("AES-128-CBC", "aes-128-cbc", 16, 16, False),
    ("AES-192-CBC", "aes-192-cbc", 24, 16, False),
    ("AES-256-CBC", "aes-256-cbc", 32, 16, False),
    ("DES-EDE3-CBC", "des-ede3-cbc", 24, 8, True),
    ("RC2-40-CBC", "rc2-40-cbc", 5, 8, True),
    ("RC2-128-CBC", "rc2-cbc", 16, 8, True),
]


def openssl_enc(name, key, iv, data, legacy):
    cmd = ["openssl", "enc", "-e", "-" + name, "-K", key.hex(), "-iv", iv.hex(), "-nosalt"]
    if legacy:
        cmd += ["-provider", "legacy", "-provider", "default"]
    return subprocess.run(cmd, input=data, capture_output=True, check=True).stdout


emit("# cipher <name> <key> <iv> <plaintext> <ciphertext>   (openssl enc, PKCS#7 padding)")
for name, encname, ks, bs, legacy in CIPHERS:
    for n in (0, 1, bs - 1, bs, 2 * bs + 1):
        key = label_bytes(f"key/{name}", ks)
        iv = label_bytes(f"iv/{name}", bs)
        pt = label_bytes(f"pt/{name}/{n}", n)
        emit("cipher", name, h(key), h(iv), h(pt), h(openssl_enc(encname, key, iv, pt, legacy)))

# --- EC public points -------------------------------------------------------
CURVES = [("P-224", ec.SECP224R1()), ("P-256", ec.SECP256R1()), ("P-384", ec.SECP384R1()),
          ("P-521", ec.SECP521R1())]
ORDERS = {
    "P-224": 0xffffffffffffffffffffffffffff16a2e0b8f03e13dd29455c5c2a3d,
    "P-256": 0xffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551,
    "P-384": int("ffffffffffffffffffffffffffffffffffffffffffffffffc7634d81f4372ddf"
                 "581a0db248b0a77aecec196accc52973", 16),
    "P-521": int("01ff" + "ffffffff" * 7 + "fffffffa51868783bf2f966b7fcc0148f709a5d0"
                 "3bb5c9b8899c47aebb6fb71e91386409", 16),
}
emit("# ec <curve> <private scalar, order-sized> <uncompressed point>   (pyca/cryptography)")
for name, curve in CURVES:
    n = ORDERS[name]
    size = (n.bit_length() + 7) // 8
    for d in (1, 2, n - 1, int.from_bytes(label_bytes(f"d/{name}", size + 8), "big") % (n - 1) + 1):
        pub = ec.derive_private_key(d, curve).public_key().public_bytes(
            serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
        emit("ec", name, d.to_bytes(size, "big").hex(), pub.hex())
    emit("ecorder", name, n.to_bytes(size, "big").hex())

# --- PBKDF2 -----------------------------------------------------------------
emit("# pbkdf2 <hash> <password> <salt> <iterations> <derived>   (hashlib)")
for hname in ("SHA-1", "SHA-256", "SHA-512"):
    alg = hname.replace("-", "").lower()
    for pw, salt, it, n in ((b"password", b"salt", 1, 20), (b"passwd", b"salt", 2, 64),
                            (b"", b"NaCl", 3, 7), (b"pass\0word", b"", 1000, 130)):
        emit("pbkdf2", hname, h(pw), h(salt), it, h(hashlib.pbkdf2_hmac(alg, pw, salt, it, n)))


# --- RFC 7292 appendix B.2 --------------------------------------------------
def p12kdf(alg, password, salt, iterations, ident, n):
    hf = lambda b: hashlib.new(alg, b).digest()  # noqa: E731
    u = hashlib.new(alg).digest_size
    v = hashlib.new(alg).block_size
    d = bytes([ident]) * v

    def stretch(s):
        return (s * ((v * ((len(s) + v - 1) // v)) // len(s) + 1))[: v * ((len(s) + v - 1) // v)] \
            if s else b""

    i_ = stretch(salt) + stretch(password)
    out = b""
    while len(out) < n:
        a = hf(d + i_)
        for _ in range(iterations - 1):
            a = hf(a)
        b = (a * (v // u + 1))[:v]
        bi = int.from_bytes(b, "big") + 1
        blocks = []
        for j in range(0, len(i_), v):
            x = (int.from_bytes(i_[j:j + v], "big") + bi) % (1 << (8 * v))
            blocks.append(x.to_bytes(v, "big"))
        i_ = b"".join(blocks)
        out += a
    return out[:n]


def bmp(text):
    return text.encode("utf-16-be") + b"\0\0" if text is not None else b""


emit("# p12kdf <hash> <BMP password> <salt> <iterations> <id> <derived>   (RFC 7292 B.2 in Python)")
for hname in ("SHA-1", "SHA-256", "SHA-512"):
    alg = hname.replace("-", "").lower()
    for pw, salt, it, ident, n in (("smeg", bytes.fromhex("0a58cf64530d823f"), 1, 1, 24),
                                   ("smeg", bytes.fromhex("0a58cf64530d823f"), 1, 2, 8),
                                   ("queeg", bytes.fromhex("1682c0fc5b3f7ec5"), 1000, 3, 20),
                                   ("", b"\x01" * 20, 2048, 1, 70),
                                   (None, b"\x02" * 9, 5, 3, 64)):
        emit("p12kdf", hname, h(bmp(pw)), h(salt), it, ident, h(p12kdf(alg, bmp(pw), salt, it, ident, n)))

# --- SHAKE ------------------------------------------------------------------
emit("# shake <128|256> <input> <output>   (hashlib)")
for kind, fn in (("128", hashlib.shake_128), ("256", hashlib.shake_256)):
    for data, n in ((b"", 32), (b"abc", 1), (b"abc", 200), (label_bytes("shake", 300), 500)):
        emit("shake", kind, h(data), h(fn(data).digest(n)))


# --- PKCS#12 files from `openssl pkcs12 -export` ------------------------------
def tlv(buf, pos):
    """One DER TLV at pos: (tag, value start, value end)."""
    tag = buf[pos]
    length = buf[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(buf[pos:pos + count], "big")
        pos += count
    return tag, pos, pos + length


def children(buf, start, end):
    out = []
    while start < end:
        tag, vs, ve = tlv(buf, start)
        out.append((tag, vs, ve))
        start = ve
    return out


def oid(buf, vs, ve):
    b = buf[vs:ve]
    parts = [b[0] // 40, b[0] % 40]
    x = 0
    for c in b[1:]:
        x = (x << 7) | (c & 0x7F)
        if not c & 0x80:
            parts.append(x)
            x = 0
    return ".".join(map(str, parts))


PBE = {"1.2.840.113549.1.12.1.3": "DES-EDE3-CBC", "1.2.840.113549.1.12.1.5": "RC2-128-CBC",
       "1.2.840.113549.1.12.1.6": "RC2-40-CBC"}
PRF = {"1.2.840.113549.2.7": "SHA-1", "1.2.840.113549.2.9": "SHA-256",
       "1.2.840.113549.2.11": "SHA-512"}
AES = {"2.16.840.1.101.3.4.1.2": "AES-128-CBC", "2.16.840.1.101.3.4.1.22": "AES-192-CBC",
       "2.16.840.1.101.3.4.1.42": "AES-256-CBC"}
DIGESTS = {"1.3.14.3.2.26": "SHA-1", "2.16.840.1.101.3.4.2.1": "SHA-256",
           "2.16.840.1.101.3.4.2.3": "SHA-512"}


def emit_encrypted(p, alg_tlv, ct, password, mode, needle):
    seq = children(p, alg_tlv[1], alg_tlv[2])
    alg = oid(p, seq[0][1], seq[0][2])
    params = children(p, seq[1][1], seq[1][2])
    if alg in PBE:
        salt = p[params[0][1]:params[0][2]]
        it = int.from_bytes(p[params[1][1]:params[1][2]], "big")
        emit("pbe", PBE[alg], h(password.encode()), h(salt), it, h(ct), mode, h(needle))
        return
    assert alg == "1.2.840.113549.1.5.13", alg  # PBES2
    kdf = children(p, params[0][1], params[0][2])
    kdfp = children(p, kdf[1][1], kdf[1][2])
    salt = p[kdfp[0][1]:kdfp[0][2]]
    it = int.from_bytes(p[kdfp[1][1]:kdfp[1][2]], "big")
    prf = "SHA-1"
    for t in kdfp[2:]:
        if t[0] == 0x30:
            prf = PRF[oid(p, *children(p, t[1], t[2])[0][1:])]
    enc = children(p, params[1][1], params[1][2])
    cipher = AES[oid(p, enc[0][1], enc[0][2])]
    iv = p[enc[1][1]:enc[1][2]]
    emit("pbes2", cipher, prf, h(password.encode()), h(salt), it, h(iv), h(ct), mode, h(needle))


def walk_pkcs12(p, password, cert_der, key_der):
    pfx = children(p, *tlv(p, 0)[1:])
    auth = children(p, pfx[1][1], pfx[1][2])
    wrapped = children(p, auth[1][1], auth[1][2])[0]   # [0] EXPLICIT -> OCTET STRING
    authsafe = p[wrapped[1]:wrapped[2]]
    mac = children(p, pfx[2][1], pfx[2][2])
    digest_info = children(p, mac[0][1], mac[0][2])
    digest = DIGESTS[oid(p, *children(p, digest_info[0][1], digest_info[0][2])[0][1:])]
    macval = p[digest_info[1][1]:digest_info[1][2]]
    salt = p[mac[1][1]:mac[1][2]]
    it = int.from_bytes(p[mac[2][1]:mac[2][2]], "big") if len(mac) > 2 else 1
    emit("mac", digest, h(password.encode()), h(salt), it, h(authsafe), h(macval))

    for ci in children(p, *tlv(p, wrapped[1])[1:]):
        fields = children(p, ci[1], ci[2])
        ctype = oid(p, fields[0][1], fields[0][2])
        inner = children(p, fields[1][1], fields[1][2])[0]
        if ctype == "1.2.840.113549.1.7.6":   # encryptedData: the certificate bags
            eci = children(p, inner[1], inner[2])[1]
            parts = children(p, eci[1], eci[2])
            emit_encrypted(p, parts[1], p[parts[2][1]:parts[2][2]], password, "contains", cert_der)
        else:                                 # data: SafeContents with the shrouded key bag
            for bag in children(p, *tlv(p, inner[1])[1:]):
                bf = children(p, bag[1], bag[2])
                if oid(p, bf[0][1], bf[0][2]) != "1.2.840.113549.1.12.10.1.2":
                    continue
                epki = children(p, *children(p, bf[1][1], bf[1][2])[0][1:])
                emit_encrypted(p, epki[0], p[epki[1][1]:epki[1][2]], password, "exact", key_der)


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


emit("# mac <hash> <password (UTF-8)> <salt> <iterations> <authenticated safe> <mac>")
emit("# pbe <cipher> <password (UTF-8)> <salt> <iterations> <ciphertext> <exact|contains> <plaintext>")
emit("# pbes2 <cipher> <prf> <password (UTF-8)> <salt> <iterations> <iv> <ciphertext> <exact|contains> <plaintext>")
with tempfile.TemporaryDirectory() as tmp:
    key = os.path.join(tmp, "key.pem")
    cert = os.path.join(tmp, "cert.pem")
    run("openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key)
    run("openssl", "req", "-x509", "-new", "-key", key, "-subj", "/CN=olvanta crypto test",
        "-days", "3650", "-out", cert)
    run("openssl", "x509", "-in", cert, "-outform", "DER", "-out", cert + ".der")
    run("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key, "-outform", "DER", "-out", key + ".der")
    cert_der = open(cert + ".der", "rb").read()
    key_der = open(key + ".der", "rb").read()
    password = "olvanta-test"
    variants = [
        ["-legacy"],                                                # RC2-40 certs, 3DES key, SHA-1 MAC
        ["-legacy", "-certpbe", "PBE-SHA1-RC2-128", "-iter", "7"],  # RC2-128 certs
        ["-certpbe", "AES-128-CBC", "-keypbe", "AES-256-CBC", "-macalg", "SHA512"],
    ]
    for i, extra in enumerate(variants):
        out = os.path.join(tmp, f"{i}.p12")
        run("openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-passout",
            "pass:" + password, "-out", out, *extra)
        walk_pkcs12(open(out, "rb").read(), password, cert_der, key_der)

with open(os.path.join(HERE, "vectors.txt"), "w") as f:
    f.write("\n".join(LINES) + "\n")
