#!/usr/bin/env python3
"""Conformance of the certificate reader with independent tools, over the
public corpora and the fixtures. Run by scripts/conformance.sh; standard
library only, plus the `openssl` command.

Checks, per corpus:
  load    every file is read and parsed into a clear state: ready, waiting for
          a password, or in error with a message; the application (App) puts
          each file with a supported extension into that same state.
  x509    every certificate we read that `openssl x509` also reads: SHA-1 and
          SHA-256 fingerprints, serial number, validity, SAN entries, and the
          subject text where RFC 2253 and our form coincide (single-valued
          RDNs of C, ST, L, STREET, O, OU, CN in that order, printable ASCII
          values). Certificates in files we refuse that OpenSSL reads count as
          "refused".
  pkcs12  every PKCS#12 file with a known password opens with it (and asks for
          it without) or fails with the message our rules give.
  sigs    every Wycheproof signature vector gets its verdict.

A disagreement fails the run unless the allow-list names it (with a comment
that says why we differ).
"""
import argparse
import base64
import concurrent.futures
import datetime
import fnmatch
import hashlib
import ipaddress
import json
import os
import re
import subprocess
import sys

FILE_SUFFIX = (
    "The PKCS#12 file cannot be read: %s. Files with several private keys or unsupported "
    "encryption are not supported in v1.0")
PASSWORD_REQUIRED = "This PKCS#12 file is password protected. Enter its password"
PASSWORD_INCORRECT = "Incorrect password. Check the password and try again"
SKIP_NAMES = re.compile(r"^(LICENSE.*|README.*|.*\.md|.*manifest.*\.json|.*_cases\.json|"
                        r"observed_.*\.json|.*schema.*\.json|\.gitignore|.*\.py|.*\.sh|.*\.tsv)$")


# ---- corpora -------------------------------------------------------------------------------

def walk(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for f in sorted(filenames):
            if not SKIP_NAMES.match(f):
                yield os.path.join(dirpath, f)


def load_json(path):
    with open(path, encoding="utf-8") as fh:
        return json.load(fh)


class Corpus:
    def __init__(self, name, root):
        self.name, self.root = name, root
        self.files = {}        # path -> password or None
        self.expect12 = {}     # path -> expectation dict (see pkcs12_expectations)
        self.wycheproof = []   # vector files

        self.extra_roots = []  # folders of files made from the corpus

    def rel(self, path):
        for r in [self.root] + self.extra_roots:
            if os.path.commonpath([os.path.abspath(path), os.path.abspath(r)]) == os.path.abspath(r):
                return os.path.relpath(path, r)
        return path


def build_corpora(external, fixtures, work):
    out = []
    # Wycheproof: signature vectors only.
    c = Corpus("wycheproof", os.path.join(external, "wycheproof"))
    c.wycheproof = sorted(p for p in walk(c.root) if p.endswith("_test.json"))
    out.append(c)

    # pyca/cryptography vectors, with the PKCS#12 passwords of its manifest.
    c = Corpus("pyca-cryptography-vectors", os.path.join(external, "pyca-cryptography-vectors"))
    manifest = load_json(os.path.join(c.root, "pyca_manifest.json"))
    pw = {os.path.join(c.root, e["file"]): e["password"] for e in manifest["pkcs12"]}
    for p in walk(c.root):
        if p.endswith(".json"):
            continue
        if "/PKITS_data/pkcs12/" in p:
            pw[p] = "password"
        c.files[p] = pw.get(p)
    for e in manifest["pkcs12"]:
        c.expect12[os.path.join(c.root, e["file"])] = pyca_expectation(e)
    out.append(c)

    # go-pkcs12 blobs with the outcomes of their manifest.
    c = Corpus("go-pkcs12", os.path.join(external, "go-pkcs12"))
    cases = load_json(os.path.join(c.root, "pkcs12_cases.json"))
    for e in cases["files"]:
        p = os.path.join(c.root, e["file"])
        c.files[p] = e["password"]
        c.expect12[p] = go_expectation(e)
    out.append(c)

    for name in ("lamps-mldsa-certificates", "ietf-hackathon-pqc-certificates"):
        c = Corpus(name, os.path.join(external, name))
        for p in walk(c.root):
            if not p.endswith(".json"):
                c.files[p] = None
        out.append(c)

    # x509-limbo: the PEM certificates of every test case, one bundle each.
    c = Corpus("x509-limbo", os.path.join(external, "x509-limbo"))
    dest = os.path.join(work, "limbo")
    os.makedirs(dest, exist_ok=True)
    for src in sorted(walk(c.root)):
        if src.endswith(".json"):
            doc = load_json(src)
            stem = os.path.basename(src)[:-5]
            for i, tc in enumerate(doc.get("testcases", [])):
                pems = [tc.get("peer_certificate") or ""] + list(tc.get("untrusted_intermediates") or []) \
                    + list(tc.get("trusted_certs") or [])
                path = os.path.join(dest, f"{stem}-{i:03d}-{re.sub(r'[^A-Za-z0-9_.-]', '_', tc['id'])}.pem")
                with open(path, "w") as fh:
                    fh.write("\n".join(p for p in pems if p))
                c.files[path] = None
        else:
            c.files[src] = None
    c.extra_roots.append(dest)
    out.append(c)

    # Our own fixtures, with the passwords and readings of their manifest.
    c = Corpus("fixtures", fixtures)
    manifest = load_json(os.path.join(fixtures, "manifest.json"))["files"]
    for p in walk(fixtures):
        if p.endswith(".json"):
            continue
        entry = manifest.get(os.path.relpath(p, fixtures))
        c.files[p] = entry.get("password") if entry else None
        if entry and (p.endswith((".p12", ".pfx")) or entry.get("password")):
            c.expect12[p] = fixture_expectation(entry)
    out.append(c)
    return out


# ---- PKCS#12 expectations ----------------------------------------------------------------------
#
# An expectation: {"open": (certificates, keys)} or {"error": text} or
# {"error_prefix": text} or {"password": "incorrect"}; plus "why".

def pyca_expectation(e):
    certs = (1 if e["main_cert_subject"] else 0) + len(e["additional_certs"])
    has_key = e["key"] is not None
    if has_key and e["main_cert_subject"]:
        return {"open": (certs, 1), "why": "one key and its certificate (chain decoding)"}
    if has_key:
        # The chain decoding finds no certificate bag; the trust-store
        # decoding refuses the key bag; the chain decoding's message counts.
        return {"error": FILE_SUFFIX % "certificate missing", "why": "a key without certificate"}
    # Certificates without a key, not marked as trusted: both decodings fail.
    return {"error": FILE_SUFFIX % "private key missing",
            "why": "certificates only, without the trusted-certificate attribute"}


def go_expectation(e):
    x = e["expected"]
    if x["result"] == "ok":
        return {"open": (1 + x.get("ca_certs", 0) if "ca_certs" in x else None, 1), "why": x.get("key", "")}
    text = x["error"]
    if "MAC verification fails" in text:
        return {"password": "incorrect", "why": text}
    # PBMAC1 without a key length, or with one below 20 octets: refused by
    # the decoder (RFC 9579 section 5 requires the length; below 20 octets the
    # MAC is too weak), never opened.
    return {"error_prefix": "The PKCS#12 file cannot be read: ", "why": text}


def fixture_expectation(entry):
    why = entry.get("description", "")
    if "error" in entry or "errorPrefix" in entry:
        e = entry.get("error")
        if e == PASSWORD_INCORRECT:
            exp = {"password": "incorrect", "why": why}
        elif e is not None:
            exp = {"error": e, "why": why}
        else:
            exp = {"error_prefix": entry["errorPrefix"], "why": why}
    else:
        exp = {"open": (len(entry.get("certificates", [])), len(entry.get("keys", []))),
               "ids": entry.get("certificates"), "why": why}
    if "errorWithoutPassword" in entry:
        exp["without"] = entry["errorWithoutPassword"]
    return exp


# ---- OpenSSL -------------------------------------------------------------------------------------

def run(args, data=None):
    try:
        r = subprocess.run(args, input=data, capture_output=True, timeout=60)
        return r.returncode, r.stdout.decode("utf-8", "surrogateescape"), r.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, "", "timeout"


def openssl_time(text):
    # "Jan  1 00:00:00 2025 GMT"
    t = datetime.datetime.strptime(" ".join(text.split()), "%b %d %H:%M:%S %Y GMT")
    return t.strftime("%Y-%m-%dT%H:%M:%SZ")


def openssl_facts(der_path):
    code, out, _ = run(["openssl", "x509", "-inform", "DER", "-in", der_path, "-noout", "-serial",
                        "-startdate", "-enddate", "-fingerprint", "-sha1", "-nameopt", "RFC2253",
                        "-subject", "-ext", "subjectAltName"])
    if code != 0:
        return None
    code2, out2, _ = run(["openssl", "x509", "-inform", "DER", "-in", der_path, "-noout",
                          "-fingerprint", "-sha256"])
    facts = {"san": {"DNS": [], "IP": [], "email": [], "URI": []}, "san_other": []}
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("serial="):
            facts["serial"] = line[7:]
        elif line.startswith("notBefore="):
            facts["notBefore"] = openssl_time(line[10:])
        elif line.startswith("notAfter="):
            facts["notAfter"] = openssl_time(line[9:])
        elif line.lower().startswith("sha1 fingerprint="):
            facts["sha1"] = line.split("=", 1)[1]
        elif line.startswith("subject="):
            facts["subject"] = line[8:]
        elif line.startswith("X509v3 Subject Alternative Name"):
            body = lines[i + 1].strip() if i + 1 < len(lines) else ""
            for item in body.split(", "):
                kind, _, value = item.partition(":")
                if kind == "IP Address":
                    facts["san"]["IP"].append(value)
                elif kind in facts["san"]:
                    facts["san"][kind].append(value)
                else:
                    facts["san_other"].append(item)
    if code2 == 0:
        for line in out2.splitlines():
            if line.lower().startswith("sha256 fingerprint="):
                facts["sha256"] = line.split("=", 1)[1]
    return facts


KEY_TYPES = {"1.2.840.113549.1.1.1": "RSA", "1.2.840.10045.2.1": "ECDSA", "1.3.101.112": "Ed25519",
             "1.2.840.10040.4.1": "DSA", "1.3.101.110": "X25519", "1.3.101.113": "Ed448"}


def openssl_pkcs12(path, password):
    """What OpenSSL reads from a PKCS#12 file: an expectation for it under our
    rules, or None when OpenSSL cannot read it either."""
    for extra in ([], ["-legacy"]):
        code, out, _ = run(["openssl", "pkcs12", "-in", path, "-passin", "pass:" + password,
                            "-nodes"] + extra)
        if code == 0:
            break
    else:
        return None
    blocks = re.findall(r"-----BEGIN ([A-Z ]+)-----\n(.*?)-----END \1-----", out, re.S)
    certs = [hashlib.sha256(base64.b64decode(b)).hexdigest() for label, b in blocks if label == "CERTIFICATE"]
    keys = [base64.b64decode(b) for label, b in blocks if label == "PRIVATE KEY"]
    why = "as openssl pkcs12 reads it"
    if len(keys) != 1:
        return {"error_prefix": "The PKCS#12 file cannot be read: ", "why": why + f": {len(keys)} keys"}
    # PrivateKeyInfo: version, then the algorithm identifier's OID.
    _, pki, _ = der_read(keys[0], 0)
    alg = der_children(der_children(pki)[1][1])[0][1]
    kind = KEY_TYPES.get(oid_text(alg), oid_text(alg))
    if kind not in ("RSA", "ECDSA", "Ed25519"):
        return {"error": "unsupported private key type " + kind, "why": why + ": a " + kind + " key"}
    if not certs:
        return {"error": FILE_SUFFIX % "certificate missing", "why": why + ": no certificate"}
    return {"open": (len(certs), 1), "id_set": sorted(certs), "why": why}


# ---- DER, enough to read a subject name ---------------------------------------------------------------

def der_read(b, i):
    tag = b[i]
    n = b[i + 1]
    j = i + 2
    if n & 0x80:
        k = n & 0x7F
        n = int.from_bytes(b[j:j + k], "big")
        j += k
    return tag, b[j:j + n], j + n


def der_children(b):
    i, out = 0, []
    while i < len(b):
        tag, content, i = der_read(b, i)
        out.append((tag, content))
    return out


def oid_text(b):
    arcs, v = [], 0
    for x in b:
        v = (v << 7) | (x & 0x7F)
        if not x & 0x80:
            arcs.append(v)
            v = 0
    first = min(arcs[0] // 40, 2)
    return ".".join(str(a) for a in [first, arcs[0] - 40 * first] + arcs[1:])


# Types whose short names RFC 2253 (as OpenSSL prints it) and our text share,
# in the order in which we write their groups.
RFC2253_ORDER = ["2.5.4.6", "2.5.4.8", "2.5.4.7", "2.5.4.9", "2.5.4.10", "2.5.4.11", "2.5.4.3"]


def subject_comparable(der):
    """True when RFC 2253 and our distinguished-name text are the same text
    for the certificate's subject."""
    try:
        _, cert, _ = der_read(der, 0)
        tbs = der_children(cert)[0][1]
        fields = der_children(tbs)
        if fields[0][0] == 0xA0:
            fields = fields[1:]
        subject = fields[4][1]
        last = -1
        seen = set()
        for tag, rdn in der_children(subject):
            atvs = der_children(rdn)
            if tag != 0x31 or len(atvs) != 1:
                return False
            typ, val = der_children(atvs[0][1])
            t = oid_text(typ[1])
            if t not in RFC2253_ORDER or t in seen:
                return False
            seen.add(t)
            rank = RFC2253_ORDER.index(t)
            if rank < last:
                return False
            last = rank
            if val[0] not in (0x0C, 0x13, 0x16) or not all(0x20 <= x < 0x7F for x in val[1]):
                return False
        return True
    except (IndexError, ValueError):
        return False


# ---- comparisons ------------------------------------------------------------------------------------

def norm_ip(text):
    try:
        ip = ipaddress.ip_address(text)
    except ValueError:
        return text
    if isinstance(ip, ipaddress.IPv6Address) and ip.ipv4_mapped:
        return str(ip.ipv4_mapped)
    return str(ip)


def uri_norm(u):
    scheme, sep, rest = u.partition(":")
    return scheme.lower() + sep + rest if sep and re.match(r"^[A-Za-z][A-Za-z0-9+.-]*$", scheme) else u


def compare_cert(ours, theirs, der):
    """The list of fields that differ (empty when all agree)."""
    diffs = []

    def check(field, a, b):
        if a != b:
            diffs.append(f"{field}: ours {a!r}, openssl {b!r}")

    check("sha1", ours["sha1"], theirs.get("sha1"))
    check("sha256", ours["sha256"], theirs.get("sha256"))
    serial = theirs.get("serial", "")
    if ours["negativeSerial"]:
        # We write the magnitude; OpenSSL puts a minus sign before it.
        if not serial.startswith("-"):
            diffs.append(f"serial: negative, openssl {serial!r} has no sign")
        else:
            check("serial", ours["serialNumber"].replace(":", ""), serial[1:].lstrip("0").rjust(2 * ((len(serial[1:].lstrip("0")) + 1) // 2), "0"))
        diffs.append(f"serial-sign: ours {ours['serialNumber']!r}, openssl {serial!r}")
    else:
        theirs_serial = serial.lstrip("0") if serial.strip("0") else ""
        if len(theirs_serial) % 2:
            theirs_serial = "0" + theirs_serial
        check("serial", ours["serialNumber"].replace(":", ""), theirs_serial.upper())
    check("notBefore", ours["notBefore"], theirs.get("notBefore"))
    check("notAfter", ours["notAfter"], theirs.get("notAfter"))
    check("dnsNames", ours["dnsNames"], theirs["san"]["DNS"])
    check("emailAddresses", ours["emailAddresses"], theirs["san"]["email"])
    check("uris", [uri_norm(u) for u in ours["uris"]], [uri_norm(u) for u in theirs["san"]["URI"]])
    check("ipAddresses", [norm_ip(i) for i in ours["ipAddresses"]],
          [norm_ip(i) for i in theirs["san"]["IP"]])
    if subject_comparable(der):
        subject = ours["subject"] if ours["subject"] != "(empty subject)" else ""
        check("subject", subject, theirs.get("subject"))
    return diffs


PEM_RE = re.compile(rb"-----BEGIN (X509 |TRUSTED )?CERTIFICATE-----\r?\n(.*?)-----END \1?CERTIFICATE-----", re.S)


def candidate_certs(path):
    """Certificates a file seems to hold, found without our reader: PEM
    certificate blocks, or the whole file when it is DER."""
    with open(path, "rb") as fh:
        data = fh.read()
    if b"-----BEGIN " in data:
        out = []
        for m in PEM_RE.finditer(data):
            try:
                out.append(base64.b64decode(re.sub(rb"\s", b"", m.group(2)), validate=True))
            except ValueError:
                pass
        return out
    if path.endswith((".p12", ".pfx", ".p7b", ".p7c", ".key", ".p8", ".priv", ".pub", ".crl", ".csr")):
        return []
    return [data] if data[:1] == b"\x30" else []


# ---- allow-list ----------------------------------------------------------------------------------------

class AllowList:
    """Lines "corpus<TAB>check<TAB>key" where key is a path relative to the
    corpus, a certificate id with ":field", or a Wycheproof "file:tcId", each
    a shell-style pattern; corpus '*' matches any corpus. Each entry follows
    a comment that says why."""

    def __init__(self, path):
        self.entries = {}
        self.used = set()
        with open(path, encoding="utf-8") as fh:
            for n, line in enumerate(fh, 1):
                line = line.rstrip("\n")
                if not line.strip() or line.lstrip().startswith("#"):
                    continue
                parts = line.split("\t")
                if len(parts) != 3:
                    sys.exit(f"{path}:{n}: expected corpus<TAB>check<TAB>key")
                self.entries[tuple(parts)] = n

    def allows(self, corpus, check, key):
        for k in self.entries:
            if k[0] in (corpus, "*") and k[1] == check and fnmatch.fnmatchcase(key, k[2]):
                self.used.add(k)
                return True
        return False

    def unused(self):
        return [k for k in self.entries if k not in self.used]


# ---- main ---------------------------------------------------------------------------------------------------

class Tally:
    def __init__(self):
        self.rows = {}  # (corpus, check) -> [agreed, disagreed, allowed, refused, notes]
        self.problems = []

    def row(self, corpus, check):
        return self.rows.setdefault((corpus, check), [0, 0, 0, 0, []])

    def agree(self, corpus, check, n=1):
        self.row(corpus, check)[0] += n

    def refuse(self, corpus, check, n=1):
        self.row(corpus, check)[3] += n

    def note(self, corpus, check, text, n=1):
        self.row(corpus, check)[4].extend([text] * n)

    def disagree(self, allow, corpus, check, key, text):
        r = self.row(corpus, check)
        if allow.allows(corpus, check, key):
            r[2] += 1
        else:
            r[1] += 1
            self.problems.append(f"{corpus} {check} {key}: {text}")


def state_of(result):
    return result["state"] if result else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--external", required=True)
    ap.add_argument("--fixtures", required=True)
    ap.add_argument("--allow", required=True)
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()

    allow = AllowList(args.allow)
    corpora = build_corpora(args.external, args.fixtures, args.work)
    tally = Tally()
    der_dir = os.path.join(args.work, "der")
    os.makedirs(der_dir, exist_ok=True)
    for f in os.listdir(der_dir):
        os.remove(os.path.join(der_dir, f))

    # 1. Our reading of every file.
    listing = os.path.join(args.work, "files.txt")
    owner = {}
    with open(listing, "w", encoding="utf-8") as fh:
        for c in corpora:
            for p, pw in c.files.items():
                owner[p] = c
                fh.write(p + ("\t" + pw if pw else "") + "\n")
    code, out, err = run([args.probe, "files", listing, der_dir])
    if code != 0:
        sys.exit(f"probe files failed ({code}): {err}")
    results = {}
    for line in out.splitlines():
        r = json.loads(line)
        results[r["path"]] = r
    missing = [p for p in owner if p not in results]
    if missing:
        sys.exit(f"probe gave no answer for {len(missing)} files, first {missing[0]}")

    # 2. Clear states.
    for p, r in results.items():
        c = owner[p]
        key = c.rel(p)
        np = r.get("noPassword")
        if "readError" in r:
            tally.disagree(allow, c.name, "load", key, "cannot be read: " + r["readError"])
            continue
        clear = np and np["state"] in ("ready", "password", "error") and \
            (np["state"] == "ready" or np.get("error"))
        if not clear:
            tally.disagree(allow, c.name, "load", key, f"unclear state {np!r}")
            continue
        app = r.get("app")
        if app and (app["state"] != np["state"] or (np["state"] == "error" and app["error"] != np["error"])):
            tally.disagree(allow, c.name, "load", key,
                           f"App says {app['state']} {app['error']!r}, Parse {np['state']} {np.get('error')!r}")
            continue
        tally.agree(c.name, "load")

    # 3. Certificates against OpenSSL.
    ours = {}  # id -> (corpus, facts, path)
    openssl_refused = []
    for p, r in results.items():
        for res in (r.get("noPassword"), r.get("withPassword")):
            for cert in (res or {}).get("certificates", []):
                ours.setdefault(cert["id"], (owner[p], cert, p))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        facts = dict(zip(ours, pool.map(lambda i: openssl_facts(os.path.join(der_dir, i + ".der")), ours)))
    for cid, (c, cert, p) in ours.items():
        theirs = facts[cid]
        if theirs is None:
            tally.note(c.name, "x509", "openssl-refused")
            openssl_refused.append(f"{c.name}: {c.rel(p)}: {cid}")
            continue
        with open(os.path.join(der_dir, cid + ".der"), "rb") as fh:
            der = fh.read()
        diffs = compare_cert(cert, theirs, der)
        if subject_comparable(der):
            tally.note(c.name, "x509", "with subject")
        if not diffs:
            tally.agree(c.name, "x509")
        else:
            for d in diffs:
                field = d.split(":", 1)[0]
                tally.disagree(allow, c.name, "x509", f"{cid}:{field}", f"{c.rel(p)}: {d}")
    # Certificates in files we refuse, that OpenSSL reads.
    refused_candidates = []
    for p, r in results.items():
        np = r.get("noPassword") or {}
        if np.get("state") == "error":
            for der in candidate_certs(p):
                refused_candidates.append((owner[p], p, der))

    def openssl_reads(der):
        return run(["openssl", "x509", "-inform", "DER", "-noout"], der)[0] == 0

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        reads = list(pool.map(lambda t: openssl_reads(t[2]), refused_candidates))
    refused_list = []
    for (c, p, der), ok in zip(refused_candidates, reads):
        if ok:
            tally.refuse(c.name, "x509")
            refused_list.append(f"{c.name}: {c.rel(p)}: {results[p]['noPassword']['error']}")

    # 4. PKCS#12 vectors: those without a stated outcome as OpenSSL reads them.
    oracle = [(c, p) for c in corpora for p, pw in c.files.items()
              if pw and p not in c.expect12 and p.endswith((".p12", ".pfx"))]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for (c, p), exp in zip(oracle, pool.map(lambda t: openssl_pkcs12(t[1], t[0].files[t[1]]), oracle)):
            if exp is None:
                tally.note(c.name, "pkcs12", "openssl-refused")
            else:
                c.expect12[p] = exp
    for c in corpora:
        for p, exp in c.expect12.items():
            r = results.get(p)
            key = c.rel(p)
            pw = c.files.get(p)
            got = r.get("withPassword") if pw else r.get("noPassword")
            text = check_pkcs12(exp, got, r.get("noPassword"), pw)
            if text:
                tally.disagree(allow, c.name, "pkcs12", key, text)
            else:
                tally.agree(c.name, "pkcs12")

    # 5. Wycheproof.
    acceptable = []
    for c in corpora:
        if not c.wycheproof:
            continue
        code, out, err = run([args.probe, "wycheproof"] + c.wycheproof)
        if code != 0:
            sys.exit(f"probe wycheproof failed: {err}")
        for line in out.splitlines():
            r = json.loads(line)
            name = os.path.basename(r["path"])
            for k, n in r["counts"].items():
                expected, outcome, via = k.split("/", 2)
                if (expected, outcome) in (("valid", "verified"), ("invalid", "rejected")):
                    tally.agree(c.name, "sigs", n)
                    if via.startswith("primitive"):
                        tally.note(c.name, "sigs", "primitive", n)
            for case in r["cases"]:
                key = f"{name}:{case['tcId']}"
                if case["expected"] == "acceptable":
                    acceptable.append(f"{key} {'/'.join(case['flags'])}: we {case['outcome']} it")
                    tally.note(c.name, "sigs", "acceptable")
                    tally.agree(c.name, "sigs")
                elif case["outcome"] == "unsupported":
                    tally.refuse(c.name, "sigs")
                else:
                    tally.disagree(allow, c.name, "sigs", key,
                                   f"{case['expected']} but {case['outcome']} ({case['via']}; {case['comment']})")

    # Report.
    print(f"{'corpus':<32} {'check':<7} {'agreed':>7} {'disagreed':>9} {'allowed':>8} {'refused':>8}  notes")
    for (corpus, check), (a, d, al, rf, notes) in sorted(tally.rows.items()):
        summary = ", ".join(f"{notes.count(n)} {n}" for n in sorted(set(notes)))
        print(f"{corpus:<32} {check:<7} {a:>7} {d:>9} {al:>8} {rf:>8}  {summary}")
    print()
    print("notes: 'allowed' are disagreements explained in the allow-list; 'refused' are certificates"
          " OpenSSL reads in files we refuse, and signature vectors whose key or parameters the"
          " certificate verifier does not take; 'openssl-refused' are certificates we read and"
          " OpenSSL does not; 'with subject' counts certificates whose subject text was compared;"
          " 'primitive' counts vectors checked with the primitive verifiers"
          " because no certificate signature algorithm names their parameters.")
    if acceptable:
        print("\nWycheproof 'acceptable' cases:")
        for a in acceptable:
            print("  " + a)
    if args.verbose and refused_list:
        print("\nrefused:")
        for x in refused_list:
            print("  " + x)
    if args.verbose and openssl_refused:
        print("\nread by us, refused by openssl x509:")
        for x in openssl_refused:
            print("  " + x)
    for k in allow.unused():
        print(f"allow-list entry not needed (line {allow.entries[k]}): {' '.join(k)}")
    if tally.problems:
        print(f"\n{len(tally.problems)} disagreements not in the allow-list:")
        for p in tally.problems[:200]:
            print("  " + p)
        return 1
    return 0


def check_pkcs12(exp, got, without, password):
    """Empty when the reading `got` meets the expectation, else what differs."""
    if got is None:
        return "no reading"
    if "without" in exp and password and (without or {}).get("error") != exp["without"]:
        return f"without the password: {(without or {}).get('error')!r}, expected {exp['without']!r}"
    if "open" in exp:
        certs, keys = exp["open"]
        if got["state"] != "ready":
            return f"expected to open, got {got['state']}: {got.get('error')!r}"
        if got["format"] != "PKCS#12":
            return f"format {got['format']}"
        if certs is not None and len(got["certificates"]) != certs:
            return f"{len(got['certificates'])} certificates, expected {certs}"
        if len(got["keys"]) != keys:
            return f"{len(got['keys'])} keys, expected {keys}"
        if exp.get("ids") is not None and [c["id"] for c in got["certificates"]] != exp["ids"]:
            return "certificates differ from the manifest's"
        if exp.get("id_set") is not None and sorted(c["id"] for c in got["certificates"]) != exp["id_set"]:
            return "certificates differ from OpenSSL's"
        if password and (without or {}).get("kind") != "password-required":
            return f"without the password: {(without or {}).get('state')} {(without or {}).get('error')!r}"
        return ""
    if exp.get("password") == "incorrect":
        if got.get("kind") != ("password-incorrect" if password else "password-required"):
            return f"expected the incorrect-password answer, got {got['state']} {got.get('error')!r}"
        return ""
    if got["state"] != "error":
        return f"expected an error, got {got['state']} {got.get('error')!r}"
    if "error" in exp and got["error"] != exp["error"]:
        return f"message {got['error']!r}, expected {exp['error']!r}"
    if "error_prefix" in exp and not got["error"].startswith(exp["error_prefix"]):
        return f"message {got['error']!r}, expected it to start {exp['error_prefix']!r}"
    return ""


if __name__ == "__main__":
    sys.exit(main())
