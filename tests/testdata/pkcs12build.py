"""Hand-assembled PKCS#12 files (RFC 7292) for the cases that no tool writes:
two key bags, a zero-length MAC password, three authenticated-safe items,
PBMAC1 (RFC 9579), unusual PRFs, bag orders.

The one implementation of the password forms (appendix B.1), the key
derivation (appendix B.2), the padding and the identifiers for every
generator; read/p12build.py builds its odd files on top of it.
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
OID_ENCRYPTED_DATA = "1.2.840.113549.1.7.6"
OID_KEY_BAG = "1.2.840.113549.1.12.10.1.1"
OID_SHROUDED_KEY_BAG = "1.2.840.113549.1.12.10.1.2"
OID_CERT_BAG = "1.2.840.113549.1.12.10.1.3"
OID_X509_CERT = "1.2.840.113549.1.9.22.1"
OID_FRIENDLY_NAME = "1.2.840.113549.1.9.20"
OID_LOCAL_KEY_ID = "1.2.840.113549.1.9.21"
OID_JAVA_TRUSTED = "2.16.840.1.113894.746875.1.1"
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


def encrypt_3des(password: bytes, data: bytes, iterations=2048):
    """pbeWithSHAAnd3-KeyTripleDES-CBC; password as given (normally BMPString bytes)."""
    salt = os.urandom(8)
    key = kdf("sha1", password, salt, 1, iterations, 24)
    iv = kdf("sha1", password, salt, 2, iterations, 8)
    enc = Cipher(TripleDES(key), modes.CBC(iv)).encryptor()
    ct = enc.update(pad(data, 8)) + enc.finalize()
    alg = der.seq(der.oid(OID_PBE_SHA1_3DES), der.seq(der.octet_string(salt), der.integer(iterations)))
    return alg, ct


def encrypt_pbes2(password: str, data: bytes, key_len=32, prf="sha256", iterations=2048):
    """PBES2 with PBKDF2 (password as UTF-8) and AES-CBC (RFC 8018)."""
    salt, iv = os.urandom(16), os.urandom(16)
    key = PBKDF2HMAC(getattr(hashes, prf.upper())(), key_len, salt, iterations).derive(password.encode())
    enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    ct = enc.update(pad(data, 16)) + enc.finalize()
    kdf_params = der.seq(der.octet_string(salt), der.integer(iterations),
                         der.seq(der.oid(PRF[prf]), der.null()))
    alg = der.seq(der.oid(OID_PBES2), der.seq(
        der.seq(der.oid(OID_PBKDF2), kdf_params),
        der.seq(der.oid(AES[key_len]), der.octet_string(iv))))
    return alg, ct


def attributes(*attrs):
    """attrs: (oid, [complete value encodings])."""
    return der.set_of(*[der.seq(der.oid(o), der.set_of(*vals)) for o, vals in attrs])


def local_key_id(kid: bytes):
    return (OID_LOCAL_KEY_ID, [der.octet_string(kid)])


def friendly_name(s: str):
    return (OID_FRIENDLY_NAME, [der.bmp(s)])


TRUSTED_ANY = (OID_JAVA_TRUSTED, [der.oid("2.5.29.37.0")])


def safe_bag(bag_oid: str, value: bytes, attrs=None) -> bytes:
    parts = [der.oid(bag_oid), der.explicit(0, value)]
    if attrs is not None:
        parts.append(attributes(*attrs))
    return der.seq(*parts)


def cert_bag(cert: bytes, attrs=None) -> bytes:
    v = der.seq(der.oid(OID_X509_CERT), der.explicit(0, der.octet_string(cert)))
    return safe_bag(OID_CERT_BAG, v, attrs)


def key_bag(pkcs8: bytes, attrs=None) -> bytes:
    return safe_bag(OID_KEY_BAG, pkcs8, attrs)


def shrouded_key_bag(pkcs8: bytes, encrypted, attrs=None) -> bytes:
    alg, ct = encrypted
    return safe_bag(OID_SHROUDED_KEY_BAG, der.seq(alg, der.octet_string(ct)), attrs)


def data_item(*bags) -> bytes:
    return der.seq(der.oid(OID_DATA), der.explicit(0, der.octet_string(der.seq(*bags))))


def encrypted_item(encrypt, *bags) -> bytes:
    """encrypt: function(plaintext) -> (AlgorithmIdentifier, ciphertext)."""
    alg, ct = encrypt(der.seq(*bags))
    eci = der.seq(der.oid(OID_DATA), alg, der.implicit(0, ct))
    return der.seq(der.oid(OID_ENCRYPTED_DATA), der.explicit(0, der.seq(der.integer(0), eci)))


def mac_hmac(auth_safe: bytes, password: bytes, hash_name="sha256", iterations=2048) -> bytes:
    """MacData with the B.2-derived HMAC key; password as bytes (BMPString form or other)."""
    salt = os.urandom(16)
    n = getattr(hashlib, hash_name)().digest_size
    key = kdf(hash_name, password, salt, 3, iterations, n)
    digest = hmac.new(key, auth_safe, hash_name).digest()
    parts = [der.seq(der.seq(der.oid(DIGEST[hash_name]), der.null()), der.octet_string(digest)),
             der.octet_string(salt)]
    if iterations != 1:
        parts.append(der.integer(iterations))
    return der.seq(*parts)


def mac_pbmac1(auth_safe: bytes, password: str, iterations=2048, key_len=32) -> bytes:
    """RFC 9579 PBMAC1 with PBKDF2-HMAC-SHA-256 and HMAC-SHA-256."""
    salt = os.urandom(16)
    key = PBKDF2HMAC(hashes.SHA256(), key_len, salt, iterations).derive(password.encode())
    digest = hmac.new(key, auth_safe, "sha256").digest()
    params = der.seq(
        der.seq(der.oid(OID_PBKDF2), der.seq(der.octet_string(salt), der.integer(iterations),
                                             der.integer(key_len),
                                             der.seq(der.oid(PRF["sha256"]), der.null()))),
        der.seq(der.oid(PRF["sha256"]), der.null()))
    alg = der.seq(der.oid(OID_PBMAC1), params)
    # macSalt is not used by PBMAC1 (RFC 9579 section 6); iterations stays at its DEFAULT.
    return der.seq(der.seq(alg, der.octet_string(digest)), der.octet_string(b"NOT USED"))


def pfx(items, mac=None) -> bytes:
    """mac: function(auth_safe_der) -> MacData encoding, or None for no MAC."""
    auth_safe = der.seq(*items)
    parts = [der.integer(3), der.seq(der.oid(OID_DATA), der.explicit(0, der.octet_string(auth_safe)))]
    if mac is not None:
        parts.append(mac(auth_safe))
    return der.seq(*parts)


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
