"""Hand-rolled X.509 certificate builder (RFC 5280) for the fixture generators.

The to-be-signed part is assembled here byte by byte, so that names can carry
any string type, times any encoding, and signatures any algorithm identifier
(including ML-DSA, MD5 and deliberately broken ones). Keys and signatures come
from the `cryptography` package; nothing else of it is used to build.
"""

import datetime
import hashlib
import os

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import (
    dsa,
    ec,
    ed448,
    ed25519,
    mldsa,
    padding,
    rsa,
)

import der

UTC = datetime.timezone.utc


def T(*args) -> datetime.datetime:
    """A fixed UTC instant: T(2025, 1, 1) or T(2026, 6, 1, 12, 0, 0)."""
    return datetime.datetime(*args, tzinfo=UTC)


# Fixed instants shared by all fixtures.
VALID_FROM = T(2025, 1, 1)
VALID_TO = T(2035, 1, 1)
TEST_NOW = T(2026, 6, 1)

# --- names ------------------------------------------------------------------

ATTR = {
    "C": "2.5.4.6",
    "ST": "2.5.4.8",
    "L": "2.5.4.7",
    "STREET": "2.5.4.9",
    "POSTALCODE": "2.5.4.17",
    "O": "2.5.4.10",
    "OU": "2.5.4.11",
    "CN": "2.5.4.3",
    "SERIALNUMBER": "2.5.4.5",
    "emailAddress": "1.2.840.113549.1.9.1",
    "DC": "0.9.2342.19200300.100.1.25",
    "UID": "0.9.2342.19200300.100.1.1",
    "title": "2.5.4.12",
    "GN": "2.5.4.42",
    "SN": "2.5.4.4",
}

ENCODERS = {
    "utf8": der.utf8,
    "printable": der.printable,
    "ia5": der.ia5,
    "bmp": der.bmp,
    "teletex": der.teletex,
    "universal": der.universal,
}


def attr_value(typ: str, value, enc: str | None = None) -> bytes:
    if isinstance(value, bytes):
        return value  # a complete, caller-made encoding
    if enc is None:
        if typ in ("C", "SERIALNUMBER"):
            enc = "printable"
        elif typ in ("emailAddress", "DC"):
            enc = "ia5"
        else:
            enc = "printable" if der.is_printable(value) else "utf8"
    return ENCODERS[enc](value)


def atv(typ: str, value, enc: str | None = None) -> bytes:
    """AttributeTypeAndValue; typ is a short name of ATTR or a dotted OID."""
    return der.seq(der.oid(ATTR.get(typ, typ)), attr_value(typ, value, enc))


def name(*rdns) -> bytes:
    """Name from RDNs in encoded order (RFC 5280 4.1.2.4).

    Each RDN is a tuple (type, value[, encoding]) for a single attribute, or a
    list of such tuples for a multi-valued RDN (sorted as DER requires).
    """
    out = []
    for r in rdns:
        attrs = r if isinstance(r, list) else [r]
        out.append(der.set_of(*[atv(*a) for a in attrs]))
    return der.seq(*out)


# --- keys -------------------------------------------------------------------


def gen_rsa(bits: int = 2048):
    return rsa.generate_private_key(public_exponent=65537, key_size=bits)


CURVES = {
    "P-224": ec.SECP224R1,
    "P-256": ec.SECP256R1,
    "P-384": ec.SECP384R1,
    "P-521": ec.SECP521R1,
    "secp256k1": ec.SECP256K1,
}


def gen_ec(curve: str = "P-256"):
    return ec.generate_private_key(CURVES[curve]())


def gen_ed25519():
    return ed25519.Ed25519PrivateKey.generate()


def spki_der(pub) -> bytes:
    return pub.public_bytes(
        serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo
    )


def public_key_of(key):
    return key.public_key() if hasattr(key, "public_key") else key


def key_identifier(spki: bytes) -> bytes:
    """RFC 5280 4.2.1.2 method (1): SHA-1 of the subjectPublicKey bits."""
    bits = der.content(der.children(spki)[1])[1:]
    return hashlib.sha1(bits).digest()


def pkcs8_der(key) -> bytes:
    return key.private_bytes(
        serialization.Encoding.DER,
        serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption(),
    )


def traditional_der(key) -> bytes:
    """PKCS#1 RSAPrivateKey for RSA, SEC 1 ECPrivateKey for EC."""
    return key.private_bytes(
        serialization.Encoding.DER,
        serialization.PrivateFormat.TraditionalOpenSSL,
        serialization.NoEncryption(),
    )


# --- PEM --------------------------------------------------------------------


def pem(label: str, data: bytes, width: int = 64, eol: str = "\n") -> str:
    import base64

    b = base64.b64encode(data).decode()
    lines = [b[i : i + width] for i in range(0, len(b), width)]
    return eol.join([f"-----BEGIN {label}-----", *lines, f"-----END {label}-----"]) + eol


def cert_pem(cert: bytes) -> str:
    return pem("CERTIFICATE", cert)


# --- signature algorithms ------------------------------------------------------


def _alg(o: str, params: bytes | None = None) -> bytes:
    return der.seq(der.oid(o), params) if params is not None else der.seq(der.oid(o))


HASH_OID = {
    "sha1": "1.3.14.3.2.26",
    "sha256": "2.16.840.1.101.3.4.2.1",
    "sha384": "2.16.840.1.101.3.4.2.2",
    "sha512": "2.16.840.1.101.3.4.2.3",
}
HASHES = {
    "md5": hashes.MD5,
    "sha1": hashes.SHA1,
    "sha256": hashes.SHA256,
    "sha384": hashes.SHA384,
    "sha512": hashes.SHA512,
}


def pss_params(hash_name: str, mgf_hash: str, salt: int, trailer: bool = False) -> bytes:
    """RSASSA-PSS-params (RFC 4055 3.1), with DEFAULT (SHA-1/20) fields omitted."""
    parts = []
    if hash_name != "sha1":
        parts.append(der.explicit(0, _alg(HASH_OID[hash_name], der.null())))
    if mgf_hash != "sha1":
        mgf = _alg("1.2.840.113549.1.1.8", _alg(HASH_OID[mgf_hash], der.null()))
        parts.append(der.explicit(1, mgf))
    if salt != 20:
        parts.append(der.explicit(2, der.integer(salt)))
    if trailer:
        parts.append(der.explicit(3, der.integer(1)))
    return der.seq(*parts)


def _rsa_pkcs1(h):
    return lambda k, d: k.sign(d, padding.PKCS1v15(), HASHES[h]())


def _ecdsa(h):
    return lambda k, d: k.sign(d, ec.ECDSA(HASHES[h]()))


def _dsa(h):
    return lambda k, d: k.sign(d, HASHES[h]())


def _pss(h, mgf, salt):
    return lambda k, d: k.sign(
        d, padding.PSS(mgf=padding.MGF1(HASHES[mgf]()), salt_length=salt), HASHES[h]()
    )


def _fake(k, d):
    # Not a signature at all: bytes of the modulus length for an algorithm
    # (MD2) that no current library can produce.
    n = (k.key_size + 7) // 8
    return b"\x01" + os.urandom(n - 1)


NULL = der.null()

SIGALGS = {
    "md2-rsa": (_alg("1.2.840.113549.1.1.2", NULL), _fake),
    "md5-rsa": (_alg("1.2.840.113549.1.1.4", NULL), _rsa_pkcs1("md5")),
    "sha1-rsa": (_alg("1.2.840.113549.1.1.5", NULL), _rsa_pkcs1("sha1")),
    "sha1-rsa-oiw": (_alg("1.3.14.3.2.29", NULL), _rsa_pkcs1("sha1")),
    "sha256-rsa": (_alg("1.2.840.113549.1.1.11", NULL), _rsa_pkcs1("sha256")),
    "sha384-rsa": (_alg("1.2.840.113549.1.1.12", NULL), _rsa_pkcs1("sha384")),
    "sha512-rsa": (_alg("1.2.840.113549.1.1.13", NULL), _rsa_pkcs1("sha512")),
    "pss-sha256": (
        _alg("1.2.840.113549.1.1.10", pss_params("sha256", "sha256", 32)),
        _pss("sha256", "sha256", 32),
    ),
    "pss-sha256-salt20": (
        _alg("1.2.840.113549.1.1.10", pss_params("sha256", "sha256", 20)),
        _pss("sha256", "sha256", 20),
    ),
    "pss-sha256-mgf1-sha1": (
        _alg("1.2.840.113549.1.1.10", pss_params("sha256", "sha1", 32)),
        _pss("sha256", "sha1", 32),
    ),
    "pss-sha1-defaults": (
        _alg("1.2.840.113549.1.1.10", pss_params("sha1", "sha1", 20)),
        _pss("sha1", "sha1", 20),
    ),
    "ecdsa-sha1": (_alg("1.2.840.10045.4.1"), _ecdsa("sha1")),
    "ecdsa-sha256": (_alg("1.2.840.10045.4.3.2"), _ecdsa("sha256")),
    "ecdsa-sha384": (_alg("1.2.840.10045.4.3.3"), _ecdsa("sha384")),
    "ecdsa-sha512": (_alg("1.2.840.10045.4.3.4"), _ecdsa("sha512")),
    "dsa-sha1": (_alg("1.2.840.10040.4.3"), _dsa("sha1")),
    "dsa-sha256": (_alg("2.16.840.1.101.3.4.3.2"), _dsa("sha256")),
    "ed25519": (_alg("1.3.101.112"), lambda k, d: k.sign(d)),
    "ed25519-null-params": (_alg("1.3.101.112", NULL), lambda k, d: k.sign(d)),
    "ed448": (_alg("1.3.101.113"), lambda k, d: k.sign(d)),
    "ml-dsa-44": (_alg("2.16.840.1.101.3.4.3.17"), lambda k, d: k.sign(d)),
    "ml-dsa-65": (_alg("2.16.840.1.101.3.4.3.18"), lambda k, d: k.sign(d)),
    "ml-dsa-87": (_alg("2.16.840.1.101.3.4.3.19"), lambda k, d: k.sign(d)),
}


def default_sigalg(key) -> str:
    if isinstance(key, rsa.RSAPrivateKey):
        return "sha256-rsa"
    if isinstance(key, ec.EllipticCurvePrivateKey):
        return {224: "ecdsa-sha256", 256: "ecdsa-sha256", 384: "ecdsa-sha384"}.get(
            key.curve.key_size, "ecdsa-sha512"
        )
    if isinstance(key, ed25519.Ed25519PrivateKey):
        return "ed25519"
    if isinstance(key, ed448.Ed448PrivateKey):
        return "ed448"
    if isinstance(key, dsa.DSAPrivateKey):
        return "dsa-sha256"
    for n in ("44", "65", "87"):
        if isinstance(key, getattr(mldsa, f"MLDSA{n}PrivateKey")):
            return f"ml-dsa-{n}"
    raise ValueError(f"no default signature algorithm for {type(key)}")


# --- extensions ---------------------------------------------------------------


def extension(o: str, value: bytes, critical: bool = False) -> bytes:
    parts = [der.oid(o)]
    if critical:
        parts.append(der.boolean(True))
    parts.append(der.octet_string(value))
    return der.seq(*parts)


def basic_constraints(ca: bool, pathlen: int | None = None, critical: bool = True) -> bytes:
    parts = []
    if ca:
        parts.append(der.boolean(True))
    if pathlen is not None:
        parts.append(der.integer(pathlen))
    return extension("2.5.29.19", der.seq(*parts), critical)


KU_BITS = {
    "digitalSignature": 0,
    "contentCommitment": 1,
    "keyEncipherment": 2,
    "dataEncipherment": 3,
    "keyAgreement": 4,
    "keyCertSign": 5,
    "cRLSign": 6,
    "encipherOnly": 7,
    "decipherOnly": 8,
}


def key_usage(*names_: str, critical: bool = True) -> bytes:
    """KeyUsage as a DER named-bit BIT STRING (trailing zero bits dropped)."""
    value = 0
    for n in names_:
        value |= 1 << KU_BITS[n]
    if value == 0:
        return extension("2.5.29.15", der.bit_string(b""), critical)
    top = value.bit_length()  # highest set bit + 1
    nbytes = (top + 7) // 8
    out = bytearray(nbytes)
    for bit in range(top):
        if value >> bit & 1:
            out[bit // 8] |= 0x80 >> (bit % 8)
    unused = nbytes * 8 - top
    return extension("2.5.29.15", der.bit_string(bytes(out), unused), critical)


EKU = {
    "any": "2.5.29.37.0",
    "serverAuth": "1.3.6.1.5.5.7.3.1",
    "clientAuth": "1.3.6.1.5.5.7.3.2",
    "codeSigning": "1.3.6.1.5.5.7.3.3",
    "emailProtection": "1.3.6.1.5.5.7.3.4",
    "ipsecEndSystem": "1.3.6.1.5.5.7.3.5",
    "ipsecTunnel": "1.3.6.1.5.5.7.3.6",
    "ipsecUser": "1.3.6.1.5.5.7.3.7",
    "timeStamping": "1.3.6.1.5.5.7.3.8",
    "OCSPSigning": "1.3.6.1.5.5.7.3.9",
    "msSGC": "1.3.6.1.4.1.311.10.3.3",
    "nsSGC": "2.16.840.1.113730.4.1",
    "msCodeCom": "1.3.6.1.4.1.311.2.1.22",
    "msKernelCode": "1.3.6.1.4.1.311.61.1.1",
}


def ext_key_usage(*purposes: str, critical: bool = False) -> bytes:
    return extension(
        "2.5.29.37", der.seq(*[der.oid(EKU.get(p, p)) for p in purposes]), critical
    )


def general_name(kind: str, value) -> bytes:
    if kind == "dns":
        return der.tlv(0x82, value.encode("utf-8"))
    if kind == "email":
        return der.tlv(0x81, value.encode("utf-8"))
    if kind == "uri":
        return der.tlv(0x86, value.encode("utf-8"))
    if kind == "ip":
        import ipaddress

        return der.tlv(0x87, ipaddress.ip_address(value).packed)
    if kind == "dir":
        return der.tlv(0xA4, value)
    if kind == "rid":
        return der.tlv(0x88, der.content(der.oid(value)))
    if kind == "other":  # (type OID, complete encoding of the value)
        o, v = value
        return der.tlv(0xA0, der.oid(o) + der.explicit(0, v))
    raise ValueError(kind)


def subject_alt_name(*entries, critical: bool = False) -> bytes:
    return extension("2.5.29.17", der.seq(*[general_name(k, v) for k, v in entries]), critical)


def subject_key_id(kid: bytes) -> bytes:
    return extension("2.5.29.14", der.octet_string(kid))


def authority_key_id(kid: bytes | None, issuer: bytes | None = None, serial: int | None = None):
    parts = []
    if kid is not None:
        parts.append(der.implicit(0, kid))
    if issuer is not None:
        parts.append(der.tlv(0xA1, der.tlv(0xA4, issuer)))
    if serial is not None:
        parts.append(der.implicit(2, der.content(der.integer(serial))))
    return extension("2.5.29.35", der.seq(*parts))


# --- certificates ----------------------------------------------------------------


def tbs_certificate(
    *,
    serial,
    sigalg_id: bytes,
    issuer: bytes,
    not_before,
    not_after,
    subject: bytes,
    spki: bytes,
    extensions=(),
    version: int = 3,
) -> bytes:
    serial_enc = serial if isinstance(serial, bytes) else der.integer(serial)
    nb = not_before if isinstance(not_before, bytes) else der.x509_time(not_before)
    na = not_after if isinstance(not_after, bytes) else der.x509_time(not_after)
    parts = []
    if version != 1:
        parts.append(der.explicit(0, der.integer(version - 1)))
    parts += [serial_enc, sigalg_id, issuer, der.seq(nb, na), subject, spki]
    if extensions:
        parts.append(der.explicit(3, der.seq(*extensions)))
    return der.seq(*parts)


def sign_tbs(tbs: bytes, signer, alg: str) -> bytes:
    alg_id, fn = SIGALGS[alg]
    sig = fn(signer, tbs)
    return der.seq(tbs, alg_id, der.bit_string(sig))


def certificate(
    *,
    subject: bytes,
    key,
    issuer: bytes | None = None,
    signer=None,
    alg: str | None = None,
    serial=1,
    not_before=VALID_FROM,
    not_after=VALID_TO,
    extensions=(),
    version: int = 3,
    spki: bytes | None = None,
) -> bytes:
    """One signed certificate. key is the subject's private or public key;
    issuer/signer default to self-issued with the subject's own key."""
    if issuer is None:
        issuer = subject
    if signer is None:
        signer = key
    if alg is None:
        alg = default_sigalg(signer)
    if spki is None:
        spki = spki_der(public_key_of(key))
    tbs = tbs_certificate(
        serial=serial,
        sigalg_id=SIGALGS[alg][0],
        issuer=issuer,
        not_before=not_before,
        not_after=not_after,
        subject=subject,
        spki=spki,
        extensions=list(extensions),
        version=version,
    )
    return sign_tbs(tbs, signer, alg)


class Issued:
    """A certificate together with its private key, for issuing further ones."""

    def __init__(self, cert: bytes, key, subject: bytes):
        self.cert = cert
        self.key = key
        self.subject = subject
        self.ski = key_identifier(spki_der(public_key_of(key)))


def ca_extensions(key, pathlen=None, aki: bytes | None = None, ca=True):
    kid = key_identifier(spki_der(public_key_of(key)))
    exts = [basic_constraints(ca, pathlen), key_usage("keyCertSign", "cRLSign")]
    exts.append(subject_key_id(kid))
    if aki is not None:
        exts.append(authority_key_id(aki))
    return exts


def make_root(subject: bytes, key, serial=1, alg=None, not_before=VALID_FROM,
              not_after=VALID_TO, extensions=None) -> Issued:
    if extensions is None:
        extensions = ca_extensions(key)
    cert = certificate(subject=subject, key=key, serial=serial, alg=alg,
                       not_before=not_before, not_after=not_after, extensions=extensions)
    return Issued(cert, key, subject)


def make_ca(subject: bytes, key, parent: Issued, serial=2, alg=None, pathlen=None,
            not_before=VALID_FROM, not_after=VALID_TO, extensions=None) -> Issued:
    if extensions is None:
        extensions = ca_extensions(key, pathlen, aki=parent.ski)
    cert = certificate(subject=subject, key=key, issuer=parent.subject, signer=parent.key,
                       serial=serial, alg=alg, not_before=not_before,
                       not_after=not_after, extensions=extensions)
    return Issued(cert, key, subject)


def leaf_extensions(key, parent: Issued | None, dns=(), extra=()):
    kid = key_identifier(spki_der(public_key_of(key)))
    exts = [
        basic_constraints(False),
        key_usage("digitalSignature", "keyEncipherment"),
        ext_key_usage("serverAuth", "clientAuth"),
    ]
    if dns:
        exts.append(subject_alt_name(*[("dns", d) for d in dns]))
    exts.append(subject_key_id(kid))
    if parent is not None:
        exts.append(authority_key_id(parent.ski))
    return exts + list(extra)


def make_leaf(subject: bytes, key, parent: Issued | None, serial=3, alg=None, dns=(),
              not_before=VALID_FROM, not_after=VALID_TO, extensions=None) -> Issued:
    if extensions is None:
        extensions = leaf_extensions(key, parent, dns)
    if parent is None:
        cert = certificate(subject=subject, key=key, serial=serial, alg=alg,
                           not_before=not_before, not_after=not_after, extensions=extensions)
    else:
        cert = certificate(subject=subject, key=key, issuer=parent.subject, signer=parent.key,
                           serial=serial, alg=alg, not_before=not_before,
                           not_after=not_after, extensions=extensions)
    return Issued(cert, key, subject)


def flip_signature_byte(cert: bytes) -> bytes:
    """The same certificate with one byte in the middle of its signature inverted."""
    tbs, alg_id, sig = der.children(cert)
    body = bytearray(der.content(sig))
    body[len(body) // 2] ^= 0xFF
    return der.seq(tbs, alg_id, der.tlv(0x03, bytes(body)))
