"""Writes manifest.json: per file what a reader yields, per certificate the
facts of independent tools (openssl, pyca/cryptography) and the expected
description at the fixed test instant, per key its identifier and matches.

The "expect" block of each certificate comes from a small reference
description written here from the rules of RFC 5280 and the product's
documented display rules; hand-written facts recorded by the generators are
checked against it, so the two cannot drift apart silently.
"""

import datetime
import hashlib
import ipaddress
import json
import re
import subprocess
import warnings

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, mldsa, padding, rsa

import der
from gen_certs import days_remaining, validity_at
from x509build import TEST_NOW

UTC = datetime.timezone.utc
warnings.simplefilter("ignore")

# --- DER walking -------------------------------------------------------------


def parse_time(enc: bytes) -> datetime.datetime:
    tag = enc[0]
    s = der.content(enc).decode()
    if tag == 0x17:
        yy = int(s[:2])
        s = ("19" if yy >= 50 else "20") + s
    return datetime.datetime.strptime(s, "%Y%m%d%H%M%SZ").replace(tzinfo=UTC)


def dotted(oid_enc: bytes) -> str:
    body = der.content(oid_enc)
    arcs, n = [], 0
    for b in body:
        n = (n << 7) | (b & 0x7F)
        if not b & 0x80:
            arcs.append(n)
            n = 0
    first = arcs[0]
    a0 = 0 if first < 40 else 1 if first < 80 else 2
    return ".".join(map(str, [a0, first - 40 * a0] + arcs[1:]))


class Cert:
    def __init__(self, data: bytes):
        self.der = data
        tbs, self.sig_alg, sig = der.children(data)
        self.tbs = tbs
        self.signature = der.content(sig)[1:]
        f = der.children(tbs)
        if f[0][0] == 0xA0:
            self.version = der.content(der.children(f[0])[0])[0] + 1
            f = f[1:]
        else:
            self.version = 1
        self.serial_enc, _, self.issuer, validity, self.subject, self.spki = f[:6]
        nb, na = der.children(validity)
        self.not_before, self.not_after = parse_time(nb), parse_time(na)
        self.extensions = {}
        self.ext_list = []
        for x in f[6:]:
            if x[0] == 0xA3:
                for e in der.children(der.children(x)[0]):
                    parts = der.children(e)
                    o = dotted(parts[0])
                    val = der.content(parts[-1])
                    self.ext_list.append(o)
                    self.extensions.setdefault(o, val)


# --- reference description -------------------------------------------------------

STD = [("C", "2.5.4.6"), ("ST", "2.5.4.8"), ("L", "2.5.4.7"), ("STREET", "2.5.4.9"),
       ("POSTALCODE", "2.5.4.17"), ("O", "2.5.4.10"), ("OU", "2.5.4.11"), ("CN", "2.5.4.3"),
       ("SERIALNUMBER", "2.5.4.5")]
STD_OIDS = {o: n for n, o in STD}
TEXT_TAGS = {0x0C: "utf-8", 0x13: "ascii", 0x16: "ascii", 0x14: "latin-1", 0x1E: "utf-16-be",
             0x1C: "utf-32-be", 0x12: "ascii", 0x1A: "ascii"}
PRINTABLE = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?")


def name_attrs(name: bytes):
    """[(oid, text or None, complete value encoding)] in encoded order."""
    out = []
    for rdn in der.children(name):
        for a in der.children(rdn):
            o, v = der.children(a)
            text = None
            if v[0] in TEXT_TAGS:
                try:
                    text = der.content(v).decode(TEXT_TAGS[v[0]])
                except UnicodeDecodeError:
                    text = None
            out.append((dotted(o), text, v))
    return out


def common_name(attrs):
    cns = [t for o, t, _ in attrs if o == "2.5.4.3" and t is not None]
    return cns[-1] if cns else ""


def escape(v: str) -> str:
    out = []
    for i, ch in enumerate(v):
        if ch in ',+"\\<>;' or (ch == " " and (i == 0 or i == len(v) - 1)) or (ch == "#" and i == 0):
            out.append("\\")
        out.append(ch)
    return "".join(out)


def dn_text(name: bytes) -> str:
    attrs = name_attrs(name)
    groups = []
    for o, t, v in attrs:
        if o in STD_OIDS:
            continue
        if t is not None:
            enc = der.printable(t) if all(c in PRINTABLE for c in t) else der.utf8(t)
        else:
            enc = v
        groups.append([f"{o}=#{enc.hex()}"])
    for short, o in STD:
        vals = [t for a, t, _ in attrs if a == o and t is not None]
        if short == "CN":
            vals = [common_name(attrs)] if common_name(attrs) else []
        elif short == "SERIALNUMBER":
            vals = vals[-1:]
        if vals:
            groups.append([f"{short}={escape(x)}" for x in vals])
    return ",".join("+".join(g) for g in reversed(groups))


def display_name(name: bytes) -> str:
    attrs = name_attrs(name)
    cn = common_name(attrs)
    if cn:
        return cn
    orgs = [t for o, t, _ in attrs if o == "2.5.4.10" and t is not None]
    if orgs:
        return orgs[0]
    return dn_text(name) or "(empty name)"


def fingerprint(b: bytes) -> str:
    return ":".join(f"{x:02X}" for x in b)


CURVE_NAMES = {"secp224r1": "P-224", "secp256r1": "P-256", "secp384r1": "P-384", "secp521r1": "P-521"}


def load_public(spki: bytes):
    try:
        return serialization.load_der_public_key(spki)
    except Exception:
        return None


def load_public_strict(spki: bytes):
    """The public key, or None for algorithms the product does not describe
    (an id-RSASSA-PSS key loads as RSA in pyca but is not an rsaEncryption key)."""
    alg = dotted(der.children(der.children(spki)[0])[0])
    if alg == "1.2.840.113549.1.1.10":
        return None
    return load_public(spki)


def key_description(pub):
    if isinstance(pub, rsa.RSAPublicKey):
        return "RSA", pub.key_size, f"RSA {pub.key_size}-bit"
    if isinstance(pub, ec.EllipticCurvePublicKey) and pub.curve.name in CURVE_NAMES:
        return "ECDSA", pub.curve.key_size, f"ECDSA {CURVE_NAMES[pub.curve.name]} ({pub.curve.key_size}-bit)"
    if isinstance(pub, ed25519.Ed25519PublicKey):
        return "Ed25519", 256, "Ed25519 (256-bit)"
    return "Unknown", 0, "Unknown key type"


def key_id(pub) -> str:
    if key_description(pub)[0] == "Unknown":
        return ""
    return hashlib.sha256(pub.public_bytes(serialization.Encoding.DER,
                                           serialization.PublicFormat.SubjectPublicKeyInfo)).hexdigest()


SIMPLE_ALGS = {
    "1.2.840.113549.1.1.4": "MD5-RSA", "1.2.840.113549.1.1.5": "SHA1-RSA",
    "1.3.14.3.2.29": "SHA1-RSA", "1.2.840.113549.1.1.11": "SHA256-RSA",
    "1.2.840.113549.1.1.12": "SHA384-RSA", "1.2.840.113549.1.1.13": "SHA512-RSA",
    "1.2.840.10040.4.3": "DSA-SHA1", "2.16.840.1.101.3.4.3.2": "DSA-SHA256",
    "1.2.840.10045.4.1": "ECDSA-SHA1", "1.2.840.10045.4.3.2": "ECDSA-SHA256",
    "1.2.840.10045.4.3.3": "ECDSA-SHA384", "1.2.840.10045.4.3.4": "ECDSA-SHA512",
    "2.16.840.1.101.3.4.3.17": "ML-DSA-44", "2.16.840.1.101.3.4.3.18": "ML-DSA-65",
    "2.16.840.1.101.3.4.3.19": "ML-DSA-87",
}
HASH_BY_OID = {"2.16.840.1.101.3.4.2.1": "sha256", "2.16.840.1.101.3.4.2.2": "sha384",
               "2.16.840.1.101.3.4.2.3": "sha512", "1.3.14.3.2.26": "sha1"}


def pss_name(params: bytes) -> str:
    h, mgf, salt, trailer = "sha1", "sha1", 20, 1
    for p in der.children(params):
        inner = der.children(p)[0]
        if p[0] == 0xA0:
            h = HASH_BY_OID.get(dotted(der.children(inner)[0]), "?")
        elif p[0] == 0xA1:
            parts = der.children(inner)
            if dotted(parts[0]) != "1.2.840.113549.1.1.8":
                return "0"
            mgf = HASH_BY_OID.get(dotted(der.children(parts[1])[0]), "?")
        elif p[0] == 0xA2:
            salt = int.from_bytes(der.content(inner), "big")
        elif p[0] == 0xA3:
            trailer = int.from_bytes(der.content(inner), "big")
    want = {"sha256": 32, "sha384": 48, "sha512": 64}
    if h in want and mgf == h and salt == want[h] and trailer == 1:
        return f"{h.upper()}-RSAPSS"
    return "0"


def sigalg_name(alg: bytes) -> str:
    parts = der.children(alg)
    o = dotted(parts[0])
    if o == "1.2.840.113549.1.1.10":
        return pss_name(parts[1]) if len(parts) > 1 else "0"
    if o == "1.3.101.112":
        return "Ed25519" if len(parts) == 1 else "0"
    return SIMPLE_ALGS.get(o, "0")


HASH = {"SHA1": hashes.SHA1, "SHA256": hashes.SHA256, "SHA384": hashes.SHA384, "SHA512": hashes.SHA512}


def verifies(cert: Cert, pub) -> bool:
    """The product's signature check: MD5, unknown algorithms and DSA never pass."""
    name = sigalg_name(cert.sig_alg)
    sig, data = cert.signature, cert.tbs
    try:
        if name.endswith("-RSA") and name != "MD5-RSA" and isinstance(pub, rsa.RSAPublicKey):
            pub.verify(sig, data, padding.PKCS1v15(), HASH[name[:-4]]())
        elif name.endswith("-RSAPSS") and isinstance(pub, rsa.RSAPublicKey):
            h = HASH[name[:6]]()
            pub.verify(sig, data, padding.PSS(padding.MGF1(h), h.digest_size), h)
        elif name.startswith("ECDSA-") and isinstance(pub, ec.EllipticCurvePublicKey) \
                and pub.curve.name in CURVE_NAMES:
            pub.verify(sig, data, ec.ECDSA(HASH[name[6:]]()))
        elif name == "Ed25519" and isinstance(pub, ed25519.Ed25519PublicKey):
            pub.verify(sig, data)
        elif name.startswith("ML-DSA-") and isinstance(
                pub, getattr(mldsa, f"MLDSA{name[7:]}PublicKey")):
            pub.verify(sig, data)
        else:
            return False
        return True
    except Exception:
        return False


EKU_TEXT = [("2.5.29.37.0", "Any purpose"), ("1.3.6.1.5.5.7.3.1", "Server authentication"),
            ("1.3.6.1.5.5.7.3.2", "Client authentication"), ("1.3.6.1.5.5.7.3.3", "Code signing"),
            ("1.3.6.1.5.5.7.3.4", "Email protection"), ("1.3.6.1.5.5.7.3.5", "Other (5)"),
            ("1.3.6.1.5.5.7.3.6", "Other (6)"), ("1.3.6.1.5.5.7.3.7", "Other (7)"),
            ("1.3.6.1.5.5.7.3.8", "Time stamping"), ("1.3.6.1.5.5.7.3.9", "OCSP signing"),
            ("1.3.6.1.4.1.311.10.3.3", "Other (10)"), ("2.16.840.1.113730.4.1", "Other (11)"),
            ("1.3.6.1.4.1.311.2.1.22", "Other (12)"), ("1.3.6.1.4.1.311.61.1.1", "Other (13)")]
KU_TEXT = ["Digital signature", "Content commitment", "Key encipherment", "Data encipherment",
           "Key agreement", "Certificate signing", "CRL signing", "Encipher only", "Decipher only"]


def ext_facts(c: Cert):
    f = dict(isCA=False, keyUsage=[], extKeyUsage=[], dnsNames=[], ipAddresses=[],
             emailAddresses=[], uris=[], subjectKeyId="", authorityKeyId="")
    e = c.extensions
    if "2.5.29.19" in e:
        kids = der.children(e["2.5.29.19"])
        f["isCA"] = bool(kids) and kids[0][0] == 0x01 and der.content(kids[0]) == b"\xff"
    if "2.5.29.15" in e:
        bits = der.content(e["2.5.29.15"])[1:]
        f["keyUsage"] = [t for i, t in enumerate(KU_TEXT)
                         if i // 8 < len(bits) and bits[i // 8] & (0x80 >> (i % 8))]
    if "2.5.29.37" in e:
        oids = [dotted(x) for x in der.children(e["2.5.29.37"])]
        known = dict(EKU_TEXT)
        f["extKeyUsage"] = [known[o] for o in oids if o in known] + [o for o in oids if o not in known]
    if "2.5.29.17" in e:
        for gn in der.children(e["2.5.29.17"]):
            v = der.content(gn)
            if gn[0] == 0x82:
                f["dnsNames"].append(v.decode("utf-8", "replace"))
            elif gn[0] == 0x81:
                f["emailAddresses"].append(v.decode("utf-8", "replace"))
            elif gn[0] == 0x86:
                u = v.decode("utf-8", "replace")
                m = re.match(r"^([A-Za-z][A-Za-z0-9+.-]*):(.*)$", u, re.S)
                f["uris"].append(m.group(1).lower() + ":" + m.group(2) if m else u)
            elif gn[0] == 0x87:
                a = ipaddress.ip_address(v)
                if a.version == 6 and a.ipv4_mapped:
                    a = a.ipv4_mapped
                f["ipAddresses"].append(str(a))
    if "2.5.29.14" in e:
        f["subjectKeyId"] = fingerprint(der.content(e["2.5.29.14"]))
    if "2.5.29.35" in e:
        for p in der.children(e["2.5.29.35"]):
            if p[0] == 0x80:
                f["authorityKeyId"] = fingerprint(der.content(p))
    return f


def serial_text(c: Cert) -> str:
    body = der.content(c.serial_enc)
    n = int.from_bytes(body, "big", signed=True)
    n = abs(n)
    return fingerprint(n.to_bytes((n.bit_length() + 7) // 8, "big")) if n else ""


def reference(c: Cert):
    pub = load_public_strict(c.spki)
    self_signed = c.issuer == c.subject and pub is not None and verifies(c, pub)
    alg, bits, desc = key_description(pub)
    ext = ext_facts(c)
    role = {(True, True): "Root CA", (True, False): "Self-signed", (False, True): "Intermediate CA",
            (False, False): "End entity"}[(self_signed, ext["isCA"])]
    subject = dn_text(c.subject)
    out = dict(
        subject=subject or "(empty subject)",
        issuer=dn_text(c.issuer),
        subjectName=display_name(c.subject),
        issuerName=display_name(c.issuer),
        serialNumber=serial_text(c),
        notBefore=c.not_before.strftime("%Y-%m-%dT%H:%M:%SZ"),
        notAfter=c.not_after.strftime("%Y-%m-%dT%H:%M:%SZ"),
        daysRemaining=days_remaining(c.not_after),
        validity=validity_at(c.not_before, c.not_after),
        signatureAlgorithm=sigalg_name(c.sig_alg),
        publicKeyAlgorithm=alg, keySize=bits, keyDescription=desc,
        selfSigned=self_signed, role=role,
        sha1=fingerprint(hashlib.sha1(c.der).digest()),
        sha256=fingerprint(hashlib.sha256(c.der).digest()),
        keyId=key_id(pub) if pub is not None else "",
    )
    out.update(ext)
    return out


# --- independent tools ---------------------------------------------------------------


def openssl_facts(data: bytes):
    p = subprocess.run(
        ["openssl", "x509", "-inform", "DER", "-noout", "-nameopt", "RFC2253", "-subject",
         "-issuer", "-serial", "-startdate", "-enddate", "-fingerprint", "-sha1"],
        input=data, capture_output=True)
    if p.returncode != 0:
        return None
    lines = p.stdout.decode("utf-8", "replace").splitlines()
    out = {}
    for ln in lines:
        k, _, v = ln.partition("=")
        out[k.strip()] = v
    p2 = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout", "-fingerprint", "-sha256"],
                        input=data, capture_output=True)
    sha256 = p2.stdout.decode().strip().partition("=")[2]
    return {
        "subject": "subject=" + out.get("subject", ""),
        "issuer": "issuer=" + out.get("issuer", ""),
        "serial": out.get("serial", ""),
        "notBefore": out.get("notBefore", ""),
        "notAfter": out.get("notAfter", ""),
        "sha1Fingerprint": next((v for k, v in out.items() if k.lower() == "sha1 fingerprint"), ""),
        "sha256Fingerprint": sha256,
    }


def cryptography_facts(data: bytes):
    try:
        c = x509.load_der_x509_certificate(data)
        out = {"serialHex": format(c.serial_number, "x") if c.serial_number >= 0 else "-" + format(-c.serial_number, "x")}
        out["notBefore"] = c.not_valid_before_utc.strftime("%Y-%m-%dT%H:%M:%SZ")
        out["notAfter"] = c.not_valid_after_utc.strftime("%Y-%m-%dT%H:%M:%SZ")
        try:
            out["subjectRFC4514"] = c.subject.rfc4514_string()
            out["issuerRFC4514"] = c.issuer.rfc4514_string()
        except Exception as e:  # noqa: BLE001
            out["nameError"] = str(e)
        out["signatureAlgorithmOid"] = c.signature_algorithm_oid.dotted_string
        return out
    except Exception as e:  # noqa: BLE001
        return {"error": str(e)}


# --- manifest ----------------------------------------------------------------------


def priv_key_facts(k):
    pub = k.public_key()
    alg, bits, desc = key_description(pub)
    return dict(keyId=key_id(pub), publicKeyAlgorithm=alg, keySize=bits, description=desc)


def build(reg):
    certs = {}  # id -> Cert
    order = []
    for rel in sorted(reg.files):
        for d in reg.files[rel]["certs"] + reg.files[rel]["contains"]:
            i = hashlib.sha256(d).hexdigest()
            if i not in certs:
                certs[i] = Cert(d)
                order.append(i)

    cert_out = {}
    for i in order:
        c = certs[i]
        ref = reference(c)
        issuers = []
        for j in order:
            d = certs[j]
            if j != i and d.subject == c.issuer:
                pub = load_public_strict(d.spki)
                if pub is not None and verifies(c, pub):
                    issuers.append(j)
        cert_out[i] = dict(
            files=[r for r in sorted(reg.files) if any(hashlib.sha256(x).hexdigest() == i
                                                      for x in reg.files[r]["certs"] + reg.files[r]["contains"])],
            serialHex=der.content(c.serial_enc).hex(),
            version=c.version,
            extensions=c.ext_list,
            subjectDerHex=c.subject.hex(),
            issuerDerHex=c.issuer.hex(),
            openssl=openssl_facts(c.der),
            cryptography=cryptography_facts(c.der),
            expect=ref,
            signedBy=issuers,
        )

    keys_out = {}
    files_out = {}
    for rel in sorted(reg.files):
        r = reg.files[rel]
        kids = []
        for k in r["keys"]:
            f = priv_key_facts(k)
            kids.append(f["keyId"])
            if f["keyId"] not in keys_out:
                f["matchesCertificates"] = [i for i in order if cert_out[i]["expect"]["keyId"] == f["keyId"]]
                f["files"] = []
                keys_out[f["keyId"]] = f
            keys_out[f["keyId"]]["files"].append(rel)
        ids = [hashlib.sha256(d).hexdigest() for d in r["certs"]]
        for fact, want in r["facts"].items():
            if want is None:
                continue
            assert len(set(ids)) == 1, rel
            got = cert_out[ids[0]]["expect"][fact]
            assert got == want, f"{rel}: {fact}: reference {got!r}, generator {want!r}"
        entry = dict(description=r["desc"])
        if r["password"] is not None:
            entry["password"] = r["password"]
        if r["without_password"] is not None:
            entry["errorWithoutPassword"] = r["without_password"]
        if r["implementation_defined"] is not None:
            entry["implementationDefined"] = r["implementation_defined"]
        if r["contains"]:
            entry["contains"] = [hashlib.sha256(d).hexdigest() for d in r["contains"]]
        if r["fmt"]:
            entry.update(format=r["fmt"], certificates=ids, keys=kids, notes=r["notes"])
        else:
            if r["error"] is not None:
                entry["error"] = r["error"]
            if r["error_prefix"] is not None:
                entry["errorPrefix"] = r["error_prefix"]
        files_out[rel] = entry
    return dict(
        testNow=TEST_NOW.strftime("%Y-%m-%dT%H:%M:%SZ"),
        expiringSoonDays=30,
        note=("expect.* is the description of each certificate at testNow with a 30-day "
              "threshold; openssl.* and cryptography.* are what those tools print."),
        files=files_out,
        certificates=cert_out,
        keys=keys_out,
    )


def write(reg, path):
    m = build(reg)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(m, f, indent=1, ensure_ascii=False, sort_keys=False)
        f.write("\n")
    return m
