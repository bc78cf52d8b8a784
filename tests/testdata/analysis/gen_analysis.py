#!/usr/bin/env python3
"""Certificates and keys for the analysis tests (describe, pool, analyze).

Writes, next to this script:
  certs/<name>.der   one DER certificate each
  keys/<name>.p8     one unencrypted PKCS#8 DER private key each
  manifest.json      per certificate: what `openssl x509` says about it
                     (RFC 2253 subject and issuer, serial, SHA-1 and SHA-256
                     fingerprints) and the facts the tests rely on

Keys are random, so the outputs are committed; run again only to change the
set (python3 gen_analysis.py). Every date is fixed; the tests analyse at
TEST_NOW = 2026-06-01T00:00:00Z.

Certificates are assembled byte by byte (the to-be-signed part with any
string type, serial, time or algorithm identifier) and signed with the
`cryptography` package.
"""

import datetime
import ipaddress
import json
import os
import shutil
import subprocess
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import dsa, ec, ed25519, padding, rsa

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

import der  # noqa: E402

UTC = datetime.timezone.utc


def T(*a):
    return datetime.datetime(*a, tzinfo=UTC)


TEST_NOW = T(2026, 6, 1)
FROM = T(2025, 1, 1)
TO = T(2035, 1, 1)

# --- DER ------------------------------------------------------------------
# The encoder shared by the fixture generators (tests/testdata/der.py).

NULL = der.null()
TRUE = der.boolean(True)
length = der.length
tlv = der.tlv
seq = der.seq
set_of = der.set_of
integer = der.integer
oid = der.oid
octets = der.octet_string
bits = der.bit_string
time = der.x509_time


# --- names ----------------------------------------------------------------

TYPES = {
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
    "title": "2.5.4.12",
}

STRING_TAGS = {"utf8": 0x0C, "printable": 0x13, "ia5": 0x16, "bmp": 0x1E, "t61": 0x14}


def value(v, kind):
    if kind == "raw":  # a complete TLV given as bytes (a non-string value)
        return v
    if kind == "bmp":
        return tlv(0x1E, v.encode("utf-16-be"))
    if kind == "t61":
        return tlv(0x14, v.encode("latin-1"))
    return tlv(STRING_TAGS[kind], v.encode("utf-8"))


def name(*rdns, kind="utf8"):
    """name(("C", "US"), ("O", "x"), [("OU", "a"), ("OU", "b")], ...).

    Each argument is one RDN: a (type, value[, kind]) tuple or a list of
    them (a multi-valued RDN). C is always PrintableString unless a kind is
    given; other values default to `kind`.
    """
    out = []
    for rdn in rdns:
        atvs = rdn if isinstance(rdn, list) else [rdn]
        enc = []
        for atv in atvs:
            t, v = atv[0], atv[1]
            k = atv[2] if len(atv) > 2 else ("printable" if t == "C" else kind)
            enc.append(seq(oid(TYPES.get(t, t)), value(v, k)))
        out.append(set_of(*enc))
    return seq(*out)


def cn(text, kind="utf8"):
    return name(("C", "US"), ("O", "Olvanta Tests", kind), ("CN", text, kind))


# --- extensions -----------------------------------------------------------


def ext(dotted, body, critical=False):
    return seq(oid(dotted), TRUE if critical else b"", octets(body))


def basic_constraints(ca):
    return ext("2.5.29.19", seq(TRUE) if ca else seq(), critical=True)


def key_usage(*numbers):
    """KeyUsage BIT STRING with the given bit numbers (RFC 5280 4.2.1.3)."""
    n = 0
    top = max(numbers)
    for b in numbers:
        n |= 1 << (15 - b)
    raw = n.to_bytes(2, "big")
    nbytes = 1 if top < 8 else 2
    unused = 8 * nbytes - 1 - top
    return ext("2.5.29.15", bits(raw[:nbytes], unused), critical=True)


def eku(*dotted):
    return ext("2.5.29.37", seq(*[oid(d) for d in dotted]))


def san(dns=(), ips=(), emails=(), uris=()):
    gn = [tlv(0x82, d.encode()) for d in dns]
    gn += [tlv(0x87, ipaddress.ip_address(i).packed) if isinstance(i, str) else tlv(0x87, i)
           for i in ips]
    gn += [tlv(0x81, e.encode()) for e in emails]
    gn += [tlv(0x86, u.encode()) for u in uris]
    return ext("2.5.29.17", seq(*gn))


def ski_of(key):
    spki = key.public_key().public_bytes(
        serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    import hashlib
    return hashlib.sha1(spki).digest()


def ski(key):
    return ext("2.5.29.14", octets(ski_of(key)))


def aki(key):
    return ext("2.5.29.35", seq(tlv(0x80, ski_of(key))))


# --- signatures -----------------------------------------------------------

SHA256_ID = seq(oid("2.16.840.1.101.3.4.2.1"), NULL)
SIGALGS = {
    "md5": (seq(oid("1.2.840.113549.1.1.4"), NULL), "rsa", hashes.MD5()),
    "sha1": (seq(oid("1.2.840.113549.1.1.5"), NULL), "rsa", hashes.SHA1()),
    "sha256": (seq(oid("1.2.840.113549.1.1.11"), NULL), "rsa", hashes.SHA256()),
    "pss256": (
        seq(oid("1.2.840.113549.1.1.10"),
            seq(tlv(0xA0, SHA256_ID),
                tlv(0xA1, seq(oid("1.2.840.113549.1.1.8"), SHA256_ID)),
                tlv(0xA2, integer(32)))),
        "pss", hashes.SHA256()),
    "md2": (seq(oid("1.2.840.113549.1.1.2"), NULL), "rsa", hashes.SHA256()),  # bogus bytes
    "dsa256": (seq(oid("2.16.840.1.101.3.4.3.2")), "dsa", hashes.SHA256()),
    "ecdsa256": (seq(oid("1.2.840.10045.4.3.2")), "ec", hashes.SHA256()),
    "ecdsa384": (seq(oid("1.2.840.10045.4.3.3")), "ec", hashes.SHA384()),
    "ed25519": (seq(oid("1.3.101.112")), "ed", None),
}


def sign(key, alg, tbs):
    _, kind, h = SIGALGS[alg]
    if kind == "rsa":
        return key.sign(tbs, padding.PKCS1v15(), h)
    if kind == "pss":
        return key.sign(tbs, padding.PSS(mgf=padding.MGF1(h), salt_length=32), h)
    if kind == "dsa":
        return key.sign(tbs, h)
    if kind == "ec":
        return key.sign(tbs, ec.ECDSA(h))
    return key.sign(tbs)


# --- keys -----------------------------------------------------------------

KEYS = {}


def key(label, make):
    """The key `label`, created once with make() and saved as PKCS#8."""
    if label not in KEYS:
        k = make()
        KEYS[label] = k
        with open(os.path.join(HERE, "keys", label + ".p8"), "wb") as f:
            f.write(k.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    return KEYS[label]


def rsa_key(label, size=2048):
    return key(label, lambda: rsa.generate_private_key(65537, size))


def ec_key(label, curve=ec.SECP256R1):
    return key(label, lambda: ec.generate_private_key(curve()))


# --- certificates ---------------------------------------------------------

MANIFEST = {}
SERIAL = [0x1000]


def cert(label, subject, subject_key, issuer=None, issuer_key=None, alg="sha256",
         not_before=FROM, not_after=TO, serial=None, extensions=(), note=""):
    """Writes certs/<label>.der. `issuer` defaults to `subject` (self-issued)
    and `issuer_key` to `subject_key`."""
    issuer = subject if issuer is None else issuer
    issuer_key = subject_key if issuer_key is None else issuer_key
    if serial is None:
        SERIAL[0] += 1
        serial = integer(SERIAL[0])
    elif isinstance(serial, int):
        serial = integer(serial)
    alg_id = SIGALGS[alg][0]
    spki = subject_key.public_key().public_bytes(
        serialization.Encoding.DER, serialization.PublicFormat.SubjectPublicKeyInfo)
    exts = tlv(0xA3, seq(*extensions)) if extensions else b""
    tbs = seq(tlv(0xA0, integer(2)), serial, alg_id, issuer, seq(time(not_before), time(not_after)),
              subject, spki, exts)
    der_bytes = seq(tbs, alg_id, bits(sign(issuer_key, alg, tbs)))
    path = os.path.join(HERE, "certs", label + ".der")
    with open(path, "wb") as f:
        f.write(der_bytes)
    MANIFEST[label] = {"note": note} if note else {}
    return der_bytes


def openssl_facts():
    for label, facts in MANIFEST.items():
        path = os.path.join(HERE, "certs", label + ".der")

        def q(*args):
            r = subprocess.run(["openssl", "x509", "-inform", "DER", "-in", path, "-noout", *args],
                               capture_output=True, text=True)
            return r.stdout.strip() if r.returncode == 0 else None

        subj = q("-subject", "-nameopt", "RFC2253")
        iss = q("-issuer", "-nameopt", "RFC2253")
        facts["opensslSubject"] = subj[len("subject="):] if subj else None
        facts["opensslIssuer"] = iss[len("issuer="):] if iss else None
        ser = q("-serial")
        facts["opensslSerial"] = ser[len("serial="):] if ser else None
        for h in ("sha1", "sha256"):
            fp = q("-fingerprint", "-" + h)
            facts["openssl" + h.upper()] = fp.split("=", 1)[1] if fp else None


def main():
    for d in ("certs", "keys"):
        shutil.rmtree(os.path.join(HERE, d), ignore_errors=True)
        os.makedirs(os.path.join(HERE, d))

    # A chain: root -> intermediate -> leaf, all RSA 2048, SHA256-RSA.
    root_k, int_k, leaf_k = rsa_key("root"), rsa_key("intermediate"), rsa_key("leaf")
    root_n = cn("Olvanta Test Root")
    int_n = cn("Olvanta Test Intermediate")
    cert("root", root_n, root_k,
         extensions=[basic_constraints(True), key_usage(5, 6), ski(root_k)])
    cert("intermediate", int_n, int_k, root_n, root_k, not_after=T(2034, 1, 1),
         extensions=[basic_constraints(True), key_usage(5, 6), ski(int_k), aki(root_k)])
    cert("leaf", cn("shop.example"), leaf_k, int_n, int_k, not_after=T(2033, 1, 1),
         extensions=[
             basic_constraints(False), key_usage(0, 2), eku("1.3.6.1.5.5.7.3.1",
                                                            "1.3.6.1.5.5.7.3.2"),
             san(dns=["shop.example", "www.shop.example"],
                 ips=["192.0.2.1", "2001:db8:0:0:1:0:0:1", "::ffff:192.0.2.7", "2001:db8::"],
                 emails=["ops@shop.example"],
                 uris=["HTTPS://Shop.Example/a%2Fb?q=1#frag", "urn:uuid:1234"]),
             ski(leaf_k), aki(int_k)])
    # A second leaf under the same intermediate.
    cert("leaf2", cn("api.example"), rsa_key("leaf2"), int_n, int_k, not_after=T(2033, 1, 1),
         extensions=[basic_constraints(False)])

    # Two generations of one intermediate (same name and key): 2028 and 2030.
    gen_k = rsa_key("gen")
    gen_n = cn("Olvanta Generation CA")
    for label, year in (("gen2028", 2028), ("gen2030", 2030), ("gen2030b", 2030)):
        cert(label, gen_n, gen_k, root_n, root_k, not_after=T(year, 1, 1),
             extensions=[basic_constraints(True)])
    cert("gen-leaf", cn("gen.example"), rsa_key("gen-leaf"), gen_n, gen_k,
         not_after=T(2027, 12, 1), extensions=[basic_constraints(False)])

    # Cross-issued pair: each issued the other; neither is self-signed.
    xa_k, xb_k = rsa_key("cross-a"), rsa_key("cross-b")
    xa_n, xb_n = cn("Cross A"), cn("Cross B")
    cert("cross-a", xa_n, xa_k, xb_n, xb_k, extensions=[basic_constraints(True)])
    cert("cross-b", xb_n, xb_k, xa_n, xa_k, extensions=[basic_constraints(True)])

    # Issuer name as PrintableString against UTF8String.
    pr_k = rsa_key("printable-ca")
    cert("printable-ca", cn("Printable CA", kind="printable"), pr_k,
         extensions=[basic_constraints(True)])
    cert("utf8-issued", cn("utf8-issued.example"), rsa_key("utf8-issued"),
         cn("Printable CA", kind="utf8"), pr_k, extensions=[basic_constraints(False)])

    # Signature algorithms (leaves under the root unless said otherwise).
    for alg in ("md5", "sha1", "pss256", "md2"):
        cert("sig-" + alg, cn("sig-%s.example" % alg), rsa_key("sig-" + alg), root_n, root_k,
             alg=alg, extensions=[basic_constraints(False)])
    md5_n = cn("MD5 Self")
    cert("md5-self", md5_n, rsa_key("md5-self"), alg="md5",
         extensions=[basic_constraints(True)])
    sha1_root_n = cn("SHA1 Root")
    cert("sha1-root", sha1_root_n, rsa_key("sha1-root"), alg="sha1",
         extensions=[basic_constraints(True)])
    dsa_k = key("dsa-ca", lambda: dsa.generate_private_key(2048))
    dsa_n = cn("DSA CA")
    cert("dsa-ca", dsa_n, dsa_k, alg="dsa256", extensions=[basic_constraints(True)])
    cert("dsa-leaf", cn("dsa-leaf.example"), rsa_key("dsa-leaf"), dsa_n, dsa_k, alg="dsa256")
    ec_root_k = ec_key("ec-root", ec.SECP384R1)
    ec_root_n = cn("EC Root")
    cert("ec-root", ec_root_n, ec_root_k, alg="ecdsa384", extensions=[basic_constraints(True)])
    cert("ec-leaf", cn("ec.example"), ec_key("ec-leaf"), ec_root_n, ec_root_k, alg="ecdsa384",
         extensions=[basic_constraints(False)])
    ed_k = key("ed", ed25519.Ed25519PrivateKey.generate)
    cert("ed-self", cn("ed.example"), ed_k, alg="ed25519")

    # RSA key sizes.
    for size in (1024, 2047, 2048):
        cert("rsa%d" % size, cn("rsa%d.example" % size), rsa_key("rsa%d" % size, size), root_n,
             root_k, extensions=[basic_constraints(False)])

    # An unrelated P-256 key (never matches an RSA certificate).
    ec_key("p256-unrelated")

    # Validity at TEST_NOW.
    for label, nb, na in [
        ("expired-400", T(2024, 1, 1), T(2025, 4, 27)),  # 400 days before TEST_NOW
        ("expired-3h", T(2025, 1, 1), T(2026, 5, 31, 21)),
        ("soon-10", FROM, T(2026, 6, 11)),
        ("soon-31", FROM, T(2026, 7, 2)),
        ("future", T(2026, 6, 2), TO),
        ("year-9999", FROM, T(9999, 12, 31, 23, 59, 59)),
    ]:
        cert(label, cn(label + ".example"), rsa_key("leaf"), root_n, root_k, not_before=nb,
             not_after=na, extensions=[basic_constraints(False)])
    cert("future-1024", cn("future-1024.example"), rsa_key("rsa1024", 1024), root_n, root_k,
         not_before=T(2026, 6, 2), extensions=[basic_constraints(False)])
    # An expired leaf with a weak key, signed with SHA1-RSA by the root.
    cert("expired-weak-sha1", cn("old.example"), rsa_key("rsa1024", 1024), root_n, root_k,
         alg="sha1", not_before=T(2020, 1, 1), not_after=T(2021, 1, 1),
         extensions=[basic_constraints(False)])

    # Issuer that expires first: leaf until 2027-06-01 under an intermediate
    # until 2026-12-01.
    short_k = rsa_key("short-ca")
    short_n = cn("Short CA")
    cert("short-ca", short_n, short_k, root_n, root_k, not_after=T(2026, 12, 1, 10, 30),
         extensions=[basic_constraints(True)])
    cert("long-leaf", cn("long.example"), rsa_key("long-leaf"), short_n, short_k,
         not_after=T(2027, 6, 1), extensions=[basic_constraints(False)])

    # An intermediate without basic constraints.
    nobc_k = rsa_key("nobc-ca")
    nobc_n = cn("No BC Intermediate")
    cert("nobc-ca", nobc_n, nobc_k, root_n, root_k)
    cert("nobc-leaf", cn("nobc.example"), rsa_key("nobc-leaf"), nobc_n, nobc_k,
         extensions=[basic_constraints(False)])
    cert("nobc-leaf2", cn("nobc2.example"), rsa_key("nobc-leaf"), nobc_n, nobc_k,
         extensions=[basic_constraints(False)])

    # A leaf naming the intermediate as its issuer, signed by another key.
    cert("wrong-key-leaf", cn("wrong.example"), rsa_key("wrong-leaf"), int_n,
         rsa_key("impostor"), extensions=[basic_constraints(False)])

    # Self-signed certificates alone.
    cert("self-leaf", cn("localhost"), rsa_key("self-leaf"))
    cert("self-ca", cn("Lone Root CA"), rsa_key("self-ca"), extensions=[basic_constraints(True)])

    # Display-name ordering: beta, Alpha (leaves) and Alpha CA.
    cert("order-beta", cn("beta"), rsa_key("order"), extensions=[basic_constraints(False)])
    cert("order-alpha", cn("Alpha"), rsa_key("order"), extensions=[basic_constraints(False)])
    cert("order-alpha-ca", cn("Alpha CA"), rsa_key("order"), extensions=[basic_constraints(True)])

    # Names.
    nk = rsa_key("names")
    names = {
        "name-simple": name(("C", "US"), ("O", "Example Org"), ("CN", "Test Server")),
        "name-escapes": name(("C", "US"), ("O", " lead,trail "), ("OU", "#x"),
                             ("OU", 'a+b"c\\d<e>f;g'), ("CN", "mid#dle")),
        "name-locality": name(("C", "DE"), ("ST", "Bayern"), ("L", "M\u00fcnchen"),
                              ("STREET", "Main St 1"), ("POSTALCODE", "80331"),
                              ("O", "Org"), ("SERIALNUMBER", "S1"), ("CN", "loc")),
        "name-email": name(("C", "US"), ("O", "Mail Org"), ("CN", "mail"),
                           ("emailAddress", "a@b.example", "ia5")),
        "name-two-ou": name(("OU", "B"), ("OU", "A"), ("CN", "x")),
        "name-multi": name([("O", "Multi"), ("CN", "m1")], ("OU", "U"), ("CN", "m2")),
        "name-org-only": name(("C", "US"), ("O", "Example Org")),
        "name-ou-only": name(("OU", "Unit")),
        "name-empty-org": name(("O", ""), ("O", "Second")),
        "name-empty": seq(),
        "name-cn-order": name(("CN", "first"), ("O", "O1"), ("CN", "last")),
        "name-cn-empty-last": name(("CN", "first"), ("CN", "")),
        "name-other-types": name(("DC", "example", "ia5"), ("DC", "com", "ia5"),
                                 ("title", "Boss"), ("title", "Caf\u00e9"),
                                 ("1.3.6.1.4.1.55555.1", integer(5), "raw"), ("CN", "dc")),
        "name-bmp-t61": name(("O", "B\u00f6rse", "bmp"), ("CN", "caf\u00e9", "t61")),
    }
    for label, n in names.items():
        cert(label, n, nk, cn("Names CA"), nk)

    # Serial numbers.
    for label, serial in [("serial-leading-zero", tlv(0x02, b"\x00\xa1\xb2")),
                          ("serial-zero", tlv(0x02, b"\x00")),
                          ("serial-negative", tlv(0x02, b"\xff\x01")),
                          ("serial-20", tlv(0x02, bytes(range(0x70, 0x84))))]:
        cert(label, cn(label), nk, cn("Names CA"), nk, serial=serial)

    # Usages.
    cert("usage", cn("usage.example"), nk, cn("Names CA"), nk,
         extensions=[key_usage(0, 1, 2, 3, 4, 5, 6, 7, 8),
                     eku("1.3.6.1.5.5.7.3.7", "1.3.6.1.5.5.7.3.1", "1.2.3.4",
                         "1.3.6.1.5.5.7.3.8", "1.3.6.1.4.1.311.10.3.3")])
    cert("usage-ku-one", cn("ku.example"), nk, cn("Names CA"), nk,
         extensions=[key_usage(5)])

    openssl_facts()
    with open(os.path.join(HERE, "manifest.json"), "w") as f:
        json.dump({"testNow": "2026-06-01T00:00:00Z", "certificates": MANIFEST}, f, indent=2,
                  sort_keys=True, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
