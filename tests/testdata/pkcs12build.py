"""A small PKCS#12 (RFC 7292) writer for the fixtures that no tool writes.

Written from the RFCs so that odd files can be built on purpose: any number
of authenticated-safe items, any bag and attribute, any algorithm identifier,
MACs keyed with any password bytes (either form of the empty password),
PBMAC1 (RFC 9579) with any key length, encryptions with odd parameters or a
damaged plaintext. The one implementation of the password forms (appendix
B.1), the key derivation (appendix B.2), the padding, the identifiers, the
bags, the safes and the MACs for every generator (gen_containers.py,
read/gen.py, read/gen_costly.py). The generators check what a standard reader
should open with the openssl CLI or the `cryptography` package's loader,
which are independent of this code.

A PFX is assembled from the inside out:

    contents = safe_contents(cert_bag(cert, [local_key_id(kid)]), ...)
    items = [encrypted_item(contents, password, Pbes2()), data_item(safe_contents(
        shrouded_key_bag(pkcs8, password, Pbes2(), [local_key_id(kid)])))]
    pfx(items, password)                       # HMAC-SHA-256 MacData
"""

import hashlib
import hmac
import os

from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
from cryptography.hazmat.primitives import hashes, padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

import der

OID_DATA = "1.2.840.113549.1.7.1"
OID_SIGNED_DATA = "1.2.840.113549.1.7.2"
OID_ENVELOPED_DATA = "1.2.840.113549.1.7.3"
OID_ENCRYPTED_DATA = "1.2.840.113549.1.7.6"
OID_KEY_BAG = "1.2.840.113549.1.12.10.1.1"
OID_SHROUDED_KEY_BAG = "1.2.840.113549.1.12.10.1.2"
OID_CERT_BAG = "1.2.840.113549.1.12.10.1.3"
OID_CRL_BAG = "1.2.840.113549.1.12.10.1.4"
OID_SECRET_BAG = "1.2.840.113549.1.12.10.1.5"
OID_X509_CERT = "1.2.840.113549.1.9.22.1"
OID_SDSI_CERT = "1.2.840.113549.1.9.22.2"
OID_FRIENDLY_NAME = "1.2.840.113549.1.9.20"
OID_LOCAL_KEY_ID = "1.2.840.113549.1.9.21"
OID_JAVA_TRUSTED = "2.16.840.1.113894.746875.1.1"
OID_ANY_EKU = "2.5.29.37.0"
OID_PBE_SHA1_3DES = "1.2.840.113549.1.12.1.3"
OID_PBES2 = "1.2.840.113549.1.5.13"
OID_PBKDF2 = "1.2.840.113549.1.5.12"
OID_PBMAC1 = "1.2.840.113549.1.5.14"
PRF = {
    "sha1": "1.2.840.113549.2.7",
    "sha256": "1.2.840.113549.2.9",
    "sha384": "1.2.840.113549.2.10",
    "sha512": "1.2.840.113549.2.11",
}
DIGEST = {
    "md5": "1.2.840.113549.2.5",
    "sha1": "1.3.14.3.2.26",
    "sha256": "2.16.840.1.101.3.4.2.1",
    "sha384": "2.16.840.1.101.3.4.2.2",
    "sha512": "2.16.840.1.101.3.4.2.3",
}
AES = {16: "2.16.840.1.101.3.4.1.2", 24: "2.16.840.1.101.3.4.1.22", 32: "2.16.840.1.101.3.4.1.42"}


def bmp_password(pw: str) -> bytes:
    """RFC 7292 B.1: BMPString code units followed by two zero bytes."""
    return pw.encode("utf-16-be") + b"\x00\x00"


def kdf(hash_name: str, password: bytes, salt: bytes, ident: int, iterations: int, n: int) -> bytes:
    """RFC 7292 appendix B.2 key derivation."""
    h = getattr(hashlib, hash_name)
    u = h().digest_size
    v = 128 if hash_name in ("sha384", "sha512") else 64
    d = bytes([ident]) * v

    def fill(b):
        if not b:
            return b""
        n = v * ((len(b) + v - 1) // v)
        return (b * (n // len(b) + 1))[:n]

    i = bytearray(fill(salt) + fill(password))
    out = b""
    while len(out) < n:
        a = h(d + bytes(i)).digest()
        for _ in range(iterations - 1):
            a = h(a).digest()
        out += a
        b = int.from_bytes((a * (v // u + 1))[:v], "big")
        for j in range(0, len(i), v):
            block = (int.from_bytes(i[j : j + v], "big") + b + 1) % (1 << (8 * v))
            i[j : j + v] = block.to_bytes(v, "big")
    return out[:n]


def pad(data: bytes, block: int) -> bytes:
    p = padding.PKCS7(block * 8).padder()
    return p.update(data) + p.finalize()


def alg_id(oid: str, params: bytes | None = None) -> bytes:
    return der.seq(der.oid(oid), params) if params is not None else der.seq(der.oid(oid))


def _cbc(cipher, iv: bytes, data: bytes, block: int) -> bytes:
    """CBC over the whole blocks of data; a partial last block is appended as it is."""
    whole = len(data) - len(data) % block
    enc = Cipher(cipher, modes.CBC(iv)).encryptor()
    return enc.update(data[:whole]) + enc.finalize() + data[whole:]


# --- encryption schemes: encrypt(password, plaintext, mangle) -> (AlgorithmIdentifier, ciphertext)
# `mangle`, when given, rewrites the padded plaintext before it is encrypted.


class Pbes2:
    """PBES2 (RFC 8018) with PBKDF2 (password as UTF-8) and AES-CBC; `iv_len` and
    the identifiers may be odd on purpose."""

    def __init__(self, key_len=32, prf="sha256", prf_absent=False, iterations=2048,
                 iv_len=16, kdf_oid=OID_PBKDF2, cipher_oid=None, salt_as_alg=False,
                 prf_oid=None):
        self.key_len = key_len
        self.prf = prf
        self.prf_absent = prf_absent
        self.iterations = iterations
        self.iv_len = iv_len
        self.kdf_oid = kdf_oid
        self.cipher_oid = cipher_oid or AES[key_len]
        self.salt_as_alg = salt_as_alg
        self.prf_oid = prf_oid or PRF.get(prf)

    def encrypt(self, password: str, plaintext: bytes, mangle=None):
        salt = os.urandom(16)
        iv = os.urandom(self.iv_len)
        key = hashlib.pbkdf2_hmac(self.prf, password.encode(), salt, self.iterations,
                                  self.key_len)
        data = pad(plaintext, 16)
        if mangle:
            data = mangle(data)
        ct = _cbc(algorithms.AES(key), iv.ljust(16, b"\0")[:16], data, 16)
        salt_enc = alg_id("1.2.3.4", der.octet_string(salt)) if self.salt_as_alg \
            else der.octet_string(salt)
        kdf_fields = [salt_enc, der.integer(self.iterations)]
        if not self.prf_absent:
            kdf_fields.append(alg_id(self.prf_oid, der.null()))
        params = der.seq(alg_id(self.kdf_oid, der.seq(*kdf_fields)),
                         alg_id(self.cipher_oid, der.octet_string(iv)))
        return alg_id(OID_PBES2, params), ct


class Pbe3Des:
    """pbeWithSHAAnd3-KeyTripleDES-CBC; `bmp` overrides the password bytes (the
    BMPString form of the password otherwise)."""

    def __init__(self, iterations=2048, bmp: bytes | None = None, oid=OID_PBE_SHA1_3DES):
        self.iterations = iterations
        self.bmp = bmp
        self.oid = oid

    def encrypt(self, password: str, plaintext: bytes, mangle=None):
        salt = os.urandom(8)
        pw = self.bmp if self.bmp is not None else bmp_password(password)
        key = kdf("sha1", pw, salt, 1, self.iterations, 24)
        iv = kdf("sha1", pw, salt, 2, self.iterations, 8)
        data = pad(plaintext, 8)
        if mangle:
            data = mangle(data)
        ct = _cbc(TripleDES(key), iv, data, 8)
        return alg_id(self.oid, der.seq(der.octet_string(salt), der.integer(self.iterations))), ct


# --- attributes, bags and safes ---------------------------------------------------------
# `attrs` of a bag: None leaves the bagAttributes out, a list (maybe empty) of
# encoded attributes writes the SET.


def attribute(oid: str, *values: bytes) -> bytes:
    return der.seq(der.oid(oid), der.set_of(*values))


def local_key_id(kid: bytes) -> bytes:
    return attribute(OID_LOCAL_KEY_ID, der.octet_string(kid))


def friendly_name(s: str) -> bytes:
    return attribute(OID_FRIENDLY_NAME, der.bmp(s))


def trusted_attr() -> bytes:
    """Java's trusted-certificate attribute, for any purpose."""
    return attribute(OID_JAVA_TRUSTED, der.oid(OID_ANY_EKU))


def safe_bag(bag_id: str, value: bytes, attrs=None) -> bytes:
    fields = [der.oid(bag_id), der.explicit(0, value)]
    if attrs is not None:
        fields.append(der.set_of(*attrs))
    return der.seq(*fields)


def cert_bag(cert: bytes, attrs=None, cert_type=OID_X509_CERT) -> bytes:
    return safe_bag(OID_CERT_BAG,
                    der.seq(der.oid(cert_type), der.explicit(0, der.octet_string(cert))), attrs)


def key_bag(pkcs8: bytes, attrs=None) -> bytes:
    return safe_bag(OID_KEY_BAG, pkcs8, attrs)


def shrouded_key_bag(pkcs8: bytes, password: str, scheme, attrs=None) -> bytes:
    alg, ct = scheme.encrypt(password, pkcs8)
    return safe_bag(OID_SHROUDED_KEY_BAG, der.seq(alg, der.octet_string(ct)), attrs)


def safe_contents(*bags: bytes) -> bytes:
    return der.seq(*bags)


def data_item(contents: bytes) -> bytes:
    return der.seq(der.oid(OID_DATA), der.explicit(0, der.octet_string(contents)))


def encrypted_item(contents: bytes, password: str, scheme, version=0, mangle=None,
                   drop_content=False) -> bytes:
    alg, ct = scheme.encrypt(password, contents, mangle)
    eci = [der.oid(OID_DATA), alg]
    if not drop_content:
        eci.append(der.implicit(0, ct))
    return der.seq(der.oid(OID_ENCRYPTED_DATA),
                   der.explicit(0, der.seq(der.integer(version), der.seq(*eci))))


def other_item(oid: str, contents: bytes) -> bytes:
    return der.seq(der.oid(oid), der.explicit(0, der.octet_string(contents)))


# --- the PFX -------------------------------------------------------------------------------


def mac_data(auth_safe: bytes, password: str, hash_name="sha256", iterations=2048,
             bmp: bytes | None = None, digest_oid=None) -> bytes:
    """MacData with the B.2-derived HMAC key; `bmp` overrides the password bytes."""
    salt = os.urandom(16)
    pw = bmp if bmp is not None else bmp_password(password)
    h = hash_name if hash_name in hashlib.algorithms_available else "sha256"
    key = kdf(h, pw, salt, 3, iterations, hashlib.new(h).digest_size)
    digest = hmac.new(key, auth_safe, h).digest()
    oid = digest_oid or DIGEST[hash_name]
    fields = [der.seq(alg_id(oid, der.null()), der.octet_string(digest)),
              der.octet_string(salt)]
    if iterations != 1:
        fields.append(der.integer(iterations))
    return der.seq(*fields)


def pbmac1_data(auth_safe: bytes, password: str, key_len: int | None = 32, prf="sha256",
                prf_absent=False, mac_alg="sha256", iterations=2048, kdf_oid=OID_PBKDF2,
                derive_len=None, legacy_iterations: int | None = 1) -> bytes:
    """RFC 9579 PBMAC1 with PBKDF2 (password as UTF-8). The legacy macSalt and
    iterations fields are unused; `legacy_iterations` None leaves the count at
    its DEFAULT."""
    salt = os.urandom(16)
    n = derive_len or key_len or 20
    key = hashlib.pbkdf2_hmac(prf, password.encode(), salt, iterations, n)
    digest = hmac.new(key, auth_safe, mac_alg).digest()
    kdf_fields = [der.octet_string(salt), der.integer(iterations)]
    if key_len is not None:
        kdf_fields.append(der.integer(key_len))
    if not prf_absent:
        kdf_fields.append(alg_id(PRF[prf], der.null()))
    params = der.seq(alg_id(kdf_oid, der.seq(*kdf_fields)), alg_id(PRF[mac_alg], der.null()))
    fields = [der.seq(alg_id(OID_PBMAC1, params), der.octet_string(digest)),
              der.octet_string(b"NOT USED")]
    if legacy_iterations is not None:
        fields.append(der.integer(legacy_iterations))
    return der.seq(*fields)


def pfx(items, password: str = "", mac="sha256", version=3, **mac_args) -> bytes:
    """`items` are encoded ContentInfos; `mac` is a hash name, "pbmac1" or None
    (no MacData); `mac_args` go to mac_data or pbmac1_data."""
    auth_safe = der.seq(*items)
    fields = [der.integer(version), data_item(auth_safe)]
    if mac == "pbmac1":
        fields.append(pbmac1_data(auth_safe, password, **mac_args))
    elif mac is not None:
        fields.append(mac_data(auth_safe, password, mac, **mac_args))
    return der.seq(*fields)


# --- reading back ---------------------------------------------------------------------------


def first_encryption(pfx_der: bytes):
    """(AlgorithmIdentifier, ciphertext) of the first encrypted element a
    reader meets: an encryptedData item or a shrouded key bag in a data item."""
    _, auth_ci, *_ = der.children(pfx_der)
    for item in der.children(der.content(der.content(der.children(auth_ci)[1]))):
        oid, wrapped = der.children(item)
        if oid == der.oid(OID_ENCRYPTED_DATA):
            _, eci = der.children(der.children(wrapped)[0])
            _, alg, ct = der.children(eci)
            return alg, der.content(ct)
        for bag in der.children(der.content(der.children(wrapped)[0])):
            parts = der.children(bag)
            if parts[0] == der.oid(OID_SHROUDED_KEY_BAG):
                alg, ct = der.children(der.children(parts[1])[0])
                return alg, der.content(ct)
    return None


def padding_ok(pfx_der: bytes, password: str) -> bool:
    """Whether the first encrypted element (PBES2 with AES, as openssl writes
    it) decrypts under password to valid PKCS#7 padding."""
    alg, ct = first_encryption(pfx_der)
    _, params = der.children(alg)
    kdf_alg, enc_alg = der.children(params)
    salt, iters, *rest = der.children(der.children(kdf_alg)[1])
    prf = "sha1"
    if rest:
        prf = next(k for k, v in PRF.items() if der.oid(v) == der.children(rest[-1])[0])
    cipher_oid, iv = der.children(enc_alg)
    key_len = next(n for n, o in AES.items() if der.oid(o) == cipher_oid)
    key = PBKDF2HMAC(getattr(hashes, prf.upper())(), key_len, der.content(salt),
                     int.from_bytes(der.content(iters), "big")).derive(password.encode())
    dec = Cipher(algorithms.AES(key), modes.CBC(der.content(iv))).decryptor()
    plain = dec.update(ct) + dec.finalize()
    n = plain[-1]
    return 1 <= n <= 16 and plain[-n:] == bytes([n]) * n
