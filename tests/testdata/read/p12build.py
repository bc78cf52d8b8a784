"""A small PKCS#12 (RFC 7292) writer for the reader's fixtures.

Written from the RFCs so that odd files can be built on purpose: any number
of authenticated-safe items, any bag, any algorithm identifier, MACs keyed
with either form of the empty password, PBMAC1 (RFC 9579) with any key
length. The key derivation of RFC 7292 appendix B.2 comes from the shared
builder (../pkcs12build.py); the generator checks the ordinary files with the `cryptography`
package's loader, which is independent of this code.
"""

import hashlib
import hmac
import os
import pathlib
import sys

from cryptography.hazmat.decrepit.ciphers.algorithms import TripleDES
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))

import der  # noqa: E402
# The password forms, the appendix B.2 derivation, the padding and the
# identifiers are those of the shared PKCS#12 builder.
from pkcs12build import (  # noqa: E402
    AES as AES_OID,
    OID_CERT_BAG,
    OID_DATA,
    OID_ENCRYPTED_DATA,
    OID_FRIENDLY_NAME,
    OID_JAVA_TRUSTED as OID_TRUSTED,
    OID_KEY_BAG,
    OID_LOCAL_KEY_ID,
    OID_PBE_SHA1_3DES as OID_PBE_3DES,
    OID_PBES2,
    OID_PBKDF2,
    OID_PBMAC1,
    OID_SHROUDED_KEY_BAG,
    OID_X509_CERT,
    PRF as HMAC_OID,
    DIGEST,
    bmp_password,
    kdf,
    pad,
)

OID_SIGNED_DATA = "1.2.840.113549.1.7.2"
OID_ENVELOPED_DATA = "1.2.840.113549.1.7.3"
OID_CRL_BAG = "1.2.840.113549.1.12.10.1.4"
OID_SECRET_BAG = "1.2.840.113549.1.12.10.1.5"
OID_SDSI_CERT = "1.2.840.113549.1.9.22.2"
OID_ANY_EKU = "2.5.29.37.0"

HASH_OID = {**DIGEST, "md5": "1.2.840.113549.2.5"}


def pkcs12_kdf(hash_name: str, password: bytes, salt: bytes, iterations: int, ident: int,
               n: int) -> bytes:
    """RFC 7292 appendix B.2 (the shared implementation, in this module's argument order)."""
    return kdf(hash_name, password, salt, ident, iterations, n)


def alg_id(oid: str, params: bytes | None = None) -> bytes:
    return der.seq(der.oid(oid), params) if params is not None else der.seq(der.oid(oid))


# --- encryption ---------------------------------------------------------------


class Pbes2:
    """PBES2 settings; `iv_len` and the identifiers may be odd on purpose."""

    def __init__(self, key_len=32, prf="sha256", prf_absent=False, iterations=2048,
                 iv_len=16, kdf_oid=OID_PBKDF2, cipher_oid=None, salt_as_alg=False,
                 prf_oid=None):
        self.key_len = key_len
        self.prf = prf
        self.prf_absent = prf_absent
        self.iterations = iterations
        self.iv_len = iv_len
        self.kdf_oid = kdf_oid
        self.cipher_oid = cipher_oid or AES_OID[key_len]
        self.salt_as_alg = salt_as_alg
        self.prf_oid = prf_oid or HMAC_OID.get(prf)

    def encrypt(self, password: str, plaintext: bytes, mangle=None):
        salt = os.urandom(16)
        iv = os.urandom(self.iv_len)
        key = hashlib.pbkdf2_hmac(self.prf, password.encode(), salt, self.iterations,
                                  self.key_len)
        data = pad(plaintext, 16)
        if mangle:
            data = mangle(data)
        enc = Cipher(algorithms.AES(key), modes.CBC(iv.ljust(16, b"\0")[:16])).encryptor()
        ct = enc.update(data[:len(data) - len(data) % 16]) + enc.finalize()
        ct += data[len(data) - len(data) % 16:]
        salt_enc = alg_id("1.2.3.4", der.octet_string(salt)) if self.salt_as_alg \
            else der.octet_string(salt)
        kdf_fields = [salt_enc, der.integer(self.iterations)]
        if not self.prf_absent:
            kdf_fields.append(alg_id(self.prf_oid, der.null()))
        params = der.seq(alg_id(self.kdf_oid, der.seq(*kdf_fields)),
                         alg_id(self.cipher_oid, der.octet_string(iv)))
        return alg_id(OID_PBES2, params), ct


class Pbe3Des:
    """pbeWithSHAAnd3-KeyTripleDES-CBC; `bmp` overrides the password bytes."""

    def __init__(self, iterations=2048, bmp: bytes | None = None, oid=OID_PBE_3DES):
        self.iterations = iterations
        self.bmp = bmp
        self.oid = oid

    def encrypt(self, password: str, plaintext: bytes, mangle=None):
        salt = os.urandom(8)
        pw = self.bmp if self.bmp is not None else bmp_password(password)
        key = pkcs12_kdf("sha1", pw, salt, self.iterations, 1, 24)
        iv = pkcs12_kdf("sha1", pw, salt, self.iterations, 2, 8)
        data = pad(plaintext, 8)
        if mangle:
            data = mangle(data)
        enc = Cipher(TripleDES(key), modes.CBC(iv)).encryptor()
        ct = enc.update(data[:len(data) - len(data) % 8]) + enc.finalize()
        ct += data[len(data) - len(data) % 8:]
        return alg_id(self.oid, der.seq(der.octet_string(salt), der.integer(self.iterations))), ct


# --- bags and safes -------------------------------------------------------------


def attribute(oid: str, *values: bytes) -> bytes:
    return der.seq(der.oid(oid), der.set_of(*values))


def safe_bag(bag_id: str, value: bytes, attrs=None) -> bytes:
    fields = [der.oid(bag_id), der.explicit(0, value)]
    if attrs is not None:
        fields.append(der.set_of(*attrs))
    return der.seq(*fields)


def cert_bag(cert: bytes, attrs=None, cert_type=OID_X509_CERT) -> bytes:
    return safe_bag(OID_CERT_BAG,
                    der.seq(der.oid(cert_type), der.explicit(0, der.octet_string(cert))), attrs)


def trusted_attr() -> bytes:
    return attribute(OID_TRUSTED, der.oid(OID_ANY_EKU))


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


# --- the PFX -----------------------------------------------------------------------


def mac_data(auth_safe: bytes, password: str, hash_name="sha256", iterations=2048,
             bmp: bytes | None = None, digest_oid=None) -> bytes:
    salt = os.urandom(16)
    pw = bmp if bmp is not None else bmp_password(password)
    h = hash_name if hash_name in hashlib.algorithms_available else "sha256"
    key = pkcs12_kdf(h, pw, salt, iterations, 3, hashlib.new(h).digest_size)
    digest = hmac.new(key, auth_safe, h).digest()
    oid = digest_oid or HASH_OID[hash_name]
    fields = [der.seq(alg_id(oid, der.null()), der.octet_string(digest)),
              der.octet_string(salt)]
    if iterations != 1:
        fields.append(der.integer(iterations))
    return der.seq(*fields)


def pbmac1_data(auth_safe: bytes, password: str, key_len: int | None = 32, prf="sha256",
                prf_absent=False, mac_alg="sha256", iterations=2048, kdf_oid=OID_PBKDF2,
                derive_len=None) -> bytes:
    salt = os.urandom(16)
    n = derive_len or key_len or 20
    key = hashlib.pbkdf2_hmac(prf, password.encode(), salt, iterations, n)
    digest = hmac.new(key, auth_safe, mac_alg).digest()
    kdf_fields = [der.octet_string(salt), der.integer(iterations)]
    if key_len is not None:
        kdf_fields.append(der.integer(key_len))
    if not prf_absent:
        kdf_fields.append(alg_id(HMAC_OID[prf], der.null()))
    params = der.seq(alg_id(kdf_oid, der.seq(*kdf_fields)), alg_id(HMAC_OID[mac_alg], der.null()))
    # RFC 9579: the legacy salt and iteration fields are present but unused.
    return der.seq(der.seq(alg_id(OID_PBMAC1, params), der.octet_string(digest)),
                   der.octet_string(b"NOT USED"), der.integer(1))


def pfx(items, password: str = "", mac="sha256", version=3, **mac_args) -> bytes:
    """`items` are encoded ContentInfos; `mac` is a hash name, "pbmac1" or None."""
    auth_safe = der.seq(*items)
    fields = [der.integer(version), data_item(auth_safe)]
    if mac == "pbmac1":
        fields.append(pbmac1_data(auth_safe, password, **mac_args))
    elif mac is not None:
        fields.append(mac_data(auth_safe, password, mac, **mac_args))
    return der.seq(*fields)
