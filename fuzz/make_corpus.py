#!/usr/bin/env python3
"""Seed corpora and dictionaries of the fuzz targets.

  make_corpus.py OUT          seeds for every target into OUT/<target>/
                              (scripts/fuzz.sh runs this before fuzzing)
  make_corpus.py --commit     the seeds that are committed: the PKCS#12
                              SafeContents seeds (fuzz/corpus/pkcs12_safe_fuzzer,
                              needs the `cryptography` package for the shrouded
                              key bags) and the dictionaries (fuzz/dict/)

Seeds come from the fixtures (tests/testdata) and the public vectors
(../shared/testdata/external): a deterministic selection of small files per
target, the DER of every PEM certificate for the certificate parser, and
inputs built here for the targets that take a structured input (several files
joined by the file separator, sequences of the page's calls). Seed files are
named by the SHA-1 of their contents, as libFuzzer names what it finds. The
first form needs nothing beyond the standard library.
"""
import base64
import hashlib
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TESTDATA = os.path.join(ROOT, "tests", "testdata")
EXTERNAL = os.path.normpath(os.path.join(ROOT, "..", "shared", "testdata", "external"))
SEP = b"\x00\xffNEXT\xff\x00"
PASSWORD = b"test-pass"

MAX_SEED = 64 * 1024  # bytes per seed file


# ---- DER writing ------------------------------------------------------------

def length(n):
    if n < 0x80:
        return bytes([n])
    b = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(b)]) + b


def tlv(tag, content):
    return bytes([tag]) + length(len(content)) + content


def seq(*parts):
    return tlv(0x30, b"".join(parts))


def set_(*parts):
    return tlv(0x31, b"".join(sorted(parts)))


def octets(b):
    return tlv(0x04, b)


def explicit(n, inner):
    return tlv(0xA0 | n, inner)


def oid(dotted):
    arcs = [int(x) for x in dotted.split(".")]
    out = bytearray()
    first = arcs[0] * 40 + arcs[1]
    for a in [first] + arcs[2:]:
        chunk = [a & 0x7F]
        a >>= 7
        while a:
            chunk.append(0x80 | (a & 0x7F))
            a >>= 7
        out += bytes(reversed(chunk))
    return tlv(0x06, bytes(out))


def integer(v):
    n = (v.bit_length() + 8) // 8 if v >= 0 else (v.bit_length() + 8) // 8
    return tlv(0x02, v.to_bytes(max(n, 1), "big", signed=True))


# ---- input files --------------------------------------------------------------

def files_under(root):
    out = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for f in sorted(filenames):
            p = os.path.join(dirpath, f)
            if f.endswith((".py", ".sh", ".md", ".tsv", ".txt", ".gitignore")) or f.startswith("LICENSE"):
                continue
            out.append(p)
    return out


def read(p):
    with open(p, "rb") as fh:
        return fh.read()


ALL = [p for p in files_under(TESTDATA) + files_under(EXTERNAL)
       if os.path.getsize(p) <= MAX_SEED and not p.endswith(".json")]


def is_pem(b):
    return b"-----BEGIN " in b


def is_pfx(b):
    return b[:1] == b"\x30" and b"\x02\x01\x03" in b[:8]


PEM_RE = re.compile(rb"-----BEGIN ([^-\r\n]+)-----\r?\n(.*?)-----END \1-----", re.S)


def pem_blocks(b):
    for m in PEM_RE.finditer(b):
        body = re.sub(rb"^[A-Za-z-]+:.*$", b"", m.group(2), flags=re.M)
        try:
            yield m.group(1).decode(), base64.b64decode(re.sub(rb"\s", b"", body), validate=True)
        except Exception:
            continue


def sample(items, n, key=lambda x: x):
    """A deterministic spread of at most n items (by hash, so directories mix)."""
    items = sorted(set(items), key=lambda x: hashlib.sha1(key(x)).hexdigest())
    return items[:n]


class Corpus:
    def __init__(self, base, name):
        self.dir = os.path.join(base, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.count = 0

    def add(self, data):
        if not data or len(data) > MAX_SEED:
            return
        path = os.path.join(self.dir, hashlib.sha1(data).hexdigest())
        if not os.path.exists(path):
            with open(path, "wb") as fh:
                fh.write(data)
            self.count += 1


def td(p):
    return read(os.path.join(TESTDATA, p))


# ---- per target ---------------------------------------------------------------------

def certs_der():
    out = []
    for p in ALL:
        b = read(p)
        if is_pem(b):
            out += [d for label, d in pem_blocks(b) if "CERTIFICATE" in label]
        elif not is_pfx(b) and b[:1] == b"\x30" and not p.endswith((".crl", ".key", ".p8", ".priv", ".p7b", ".p7c")):
            out.append(b)
    return out


def seeds(base):
    contents = {p: read(p) for p in ALL}
    pem_files = [p for p, b in contents.items() if is_pem(b)]
    pfx_files = [p for p, b in contents.items() if is_pfx(b) or p.endswith((".p12", ".pfx"))]
    der_files = [p for p, b in contents.items() if not is_pem(b) and p not in pfx_files]
    der_certs = certs_der()
    made = {}

    c = Corpus(base, "der_fuzzer")
    for b in sample(der_certs, 150) + [contents[p] for p in sample(der_files + pfx_files, 150, str.encode)]:
        c.add(b[:8192])
    made[c.dir] = c.count

    c = Corpus(base, "x509_fuzzer")
    for b in sample(der_certs, 600):
        c.add(b)
    made[c.dir] = c.count

    b64_sources = [contents[p] for p in sample(pem_files, 120, str.encode)]
    c = Corpus(base, "base64_fuzzer")
    for b in b64_sources:
        for _, d in pem_blocks(b):
            c.add(base64.b64encode(d))
            c.add(base64.encodebytes(d))
            break
    for p in ALL:
        if p.endswith(".b64"):
            c.add(contents[p])
    made[c.dir] = c.count

    for name in ("pem_block_fuzzer", "pem_fuzzer"):
        c = Corpus(base, name)
        for p in sample(pem_files, 250, str.encode):
            c.add(contents[p])
        made[c.dir] = c.count

    for name in ("parse_fuzzer", "parse_password_fuzzer"):
        c = Corpus(base, name)
        picks = sample(pem_files, 120, str.encode) + sample(der_files, 120, str.encode)
        picks += [p for p in pfx_files if p.startswith(TESTDATA)] + sample(
            [p for p in pfx_files if not p.startswith(TESTDATA)], 40, str.encode)
        for p in picks:
            c.add(contents[p])
        made[c.dir] = c.count

    c = Corpus(base, "pkcs12_fuzzer")
    for p in [p for p in pfx_files if p.startswith(TESTDATA)] + sample(
            [p for p in pfx_files if not p.startswith(TESTDATA)], 120, str.encode):
        c.add(contents[p])
    made[c.dir] = c.count

    bundles = bundle_seeds()
    for name in ("analyze_fuzzer", "convert_fuzzer"):
        c = Corpus(base, name)
        for b in bundles:
            c.add(b)
        made[c.dir] = c.count

    c = Corpus(base, "json_fuzzer")
    for s in json_seeds():
        c.add(s)
    made[c.dir] = c.count

    c = Corpus(base, "text_fuzzer")
    for t in ("C:\\Certs\\a.pem\nc:\\certs\\A.PEM", "Stra\u00dfe.pem\nSTRASSE.PEM",
              "\u01c5\n\u01c6", "\u03a3\u03c3\u03c2\n\u03c3\u03c3\u03c3", "\u212a\nk",
              "PUBLIC KEY\"\\\t\x01\u00ad\u2028", "caf\u00e9\ncafe\u0301",
              "\U0001f600\n\U0001f600"):
        c.add(t.encode("utf-8", "surrogatepass"))
    c.add(b"\xff\xfe\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80\n\xe2\x82")
    made[c.dir] = c.count

    c = Corpus(base, "dispatch_fuzzer")
    for s in dispatch_seeds():
        c.add(s)
    made[c.dir] = c.count

    return made


def main():
    if sys.argv[1:] == ["--commit"]:
        c = Corpus(os.path.join(HERE, "corpus"), "pkcs12_safe_fuzzer")
        for s in safe_contents_seeds():
            c.add(s)
        write_dicts()
        print(f"{os.path.relpath(c.dir, ROOT)}: {c.count} seeds; dictionaries in fuzz/dict")
        return 0
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 64
    made = seeds(sys.argv[1])
    print(", ".join(f"{os.path.basename(d)} {n}" for d, n in made.items()))
    return 0


# ---- PKCS#12 SafeContents -------------------------------------------------------------

CERT_BAG = "1.2.840.113549.1.12.10.1.3"
KEY_BAG = "1.2.840.113549.1.12.10.1.1"
SHROUDED_BAG = "1.2.840.113549.1.12.10.1.2"
CRL_BAG = "1.2.840.113549.1.12.10.1.4"
SECRET_BAG = "1.2.840.113549.1.12.10.1.5"
SAFE_BAG = "1.2.840.113549.1.12.10.1.6"
X509_CERT = "1.2.840.113549.1.9.22.1"
FRIENDLY = "1.2.840.113549.1.9.20"
LOCAL_KEY_ID = "1.2.840.113549.1.9.21"
TRUSTED = "2.16.840.1.113894.746875.1.1"


def attrs(*pairs):
    return set_(*[seq(oid(t), set_(*v)) for t, v in pairs])


def bag(kind, value, attributes=b""):
    return seq(oid(kind), explicit(0, value), attributes)


def cert_bag(der, attributes=b""):
    return bag(CERT_BAG, seq(oid(X509_CERT), explicit(0, octets(der))), attributes)


def load_key(path):
    from cryptography.hazmat.primitives import serialization
    return serialization.load_pem_private_key(td(path), password=None)


def pkcs8(key):
    from cryptography.hazmat.primitives import serialization
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def shrouded(key):
    from cryptography.hazmat.primitives import serialization
    return key.private_bytes(serialization.Encoding.DER, serialization.PrivateFormat.PKCS8,
                             serialization.BestAvailableEncryption(PASSWORD))


def first_cert(path):
    return next(d for label, d in pem_blocks(td(path)) if label == "CERTIFICATE")


def safe_contents_seeds():
    leaf, inter, root = (first_cert(f"chain/{n}.pem") for n in ("leaf", "intermediate", "root"))
    key = load_key("chain/leaf.key")
    lk = attrs((LOCAL_KEY_ID, [octets(hashlib.sha1(leaf).digest())]))
    named = attrs((FRIENDLY, [tlv(0x1E, "leaf".encode("utf-16-be"))]),
                  (LOCAL_KEY_ID, [octets(b"\x01")]))
    trusted = attrs((TRUSTED, [oid("2.5.29.37.0")]))
    certs = [cert_bag(leaf, lk), cert_bag(inter), cert_bag(root)]
    seeds = []

    def add(selector, *items):
        seeds.append(bytes([selector]) + SEP.join(items))

    for mac in (0, 1, 2):
        add(mac, seq(*certs, bag(SHROUDED_BAG, shrouded(key), lk)))
    add(1 | 4, seq(*certs), seq(bag(SHROUDED_BAG, shrouded(key), lk)))
    add(1 | 4 | 16, seq(*certs), seq(bag(SHROUDED_BAG, shrouded(key), named)))
    add(0 | 4 | 8, seq(*certs), seq(bag(KEY_BAG, pkcs8(key))))
    add(3, seq(bag(KEY_BAG, pkcs8(key)), *certs))  # no MAC, empty password
    add(3 | 4, seq(*certs), seq(bag(KEY_BAG, pkcs8(key))))
    add(1 | 4, seq(*[cert_bag(c, trusted) for c in (leaf, inter, root)]))  # trust store
    add(1, seq(cert_bag(root, trusted), cert_bag(inter)))
    add(2, seq(bag(KEY_BAG, pkcs8(key)), bag(KEY_BAG, pkcs8(key)), *certs))  # two keys
    add(1, seq(bag(SECRET_BAG, seq(oid("1.2.3.4"), explicit(0, octets(b"secret")))),
               bag(CRL_BAG, seq(oid("1.2.840.113549.1.9.23.1"), explicit(0, octets(b"\x30\x00")))),
               bag(SAFE_BAG, seq(*certs)), *certs, bag(KEY_BAG, pkcs8(key))))
    add(1 | 32, seq(*certs, bag(KEY_BAG, pkcs8(key))))
    for kp, cp in (("ec/p256-leaf-pkcs8.key", "ec/p256-leaf.pem"),
                   ("ec/p521-leaf-pkcs8.key", "ec/p521-leaf.pem"),
                   ("ed25519/ed25519-leaf.key", "ed25519/ed25519-leaf.pem"),
                   ("ed25519/ed448.key", "ed25519/ed448-selfsigned.pem")):
        try:
            k = load_key(kp)
        except Exception:
            continue
        add(1 | 4, seq(cert_bag(first_cert(cp))), seq(bag(SHROUDED_BAG, shrouded(k))))
    return seeds


# ---- several files at once --------------------------------------------------------------

def bundle_seeds():
    groups = [
        ["chain/leaf.pem", "chain/intermediate.pem", "chain/root.pem", "chain/leaf.key"],
        ["chain/bundle-root-first.pem", "chain/leaf-pkcs1.der"],
        ["chain/leaf.der", "chain/intermediate.der", "chain/root.der"],
        ["chain/chain-key.pem"],
        ["chain/key-chain.pem", "chain/root-twice.pem"],
        ["chains-complex/cross-all.pem"],
        ["chains-complex/cross-leaf.pem", "chains-complex/cross-intermediate-by-a.pem",
         "chains-complex/cross-intermediate-by-b.pem", "chains-complex/cross-root-a.pem",
         "chains-complex/cross-root-b.pem"],
        ["chains-complex/cycle-of-three.pem"],
        ["chains-complex/deep-shuffled.pem", "chain/leaf.key"],
        ["chains-complex/generations-all.pem"],
        ["chains-complex/loop-leaf.pem", "chains-complex/loop-a.pem", "chains-complex/loop-b.pem"],
        ["chains-complex/expired-intermediate-chain.pem"],
        ["ec/p256-chain.pem", "ec/p256-leaf-sec1.key", "ec/p384-chain.pem", "ec/p384-leaf-pkcs8.der"],
        ["ec/p224-chain.pem", "ec/p521-chain.pem", "ec/p521-leaf-ecparam.key"],
        ["ed25519/ed25519-leaf.pem", "ed25519/ed25519-root.pem", "ed25519/ed25519-leaf.key"],
        ["ed25519/dsa-sha1-leaf.pem", "ed25519/dsa-selfsigned.pem", "ed25519/x25519-leaf.pem"],
        ["pkcs12/empty-pass.p12", "chain/intermediate.pem"],
        ["pkcs12/nomac-noenc.p12", "chain/root.pem"],
        ["app/leaf.pem", "app/root.pem", "app/leaf.key"],
    ]
    for d in ("weak", "validity", "sigalgs", "names", "ext", "x509"):
        full = os.path.join(TESTDATA, d)
        if os.path.isdir(full):
            names = sorted(f for f in os.listdir(full) if f.endswith((".pem", ".der", ".key")))
            for i in range(0, len(names), 4):
                groups.append([f"{d}/{n}" for n in names[i:i + 4]])
    seeds = []
    for g in groups:
        parts = []
        for p in g:
            full = os.path.join(TESTDATA, p)
            if os.path.exists(full):
                parts.append(read(full))
        if parts:
            seeds.append(SEP.join(parts))
    return seeds


# ---- JSON and the page's calls ------------------------------------------------------------

def json_seeds():
    out = []
    d = os.path.join(TESTDATA, "json")
    if os.path.isdir(d):
        for f in sorted(os.listdir(d)):
            b = read(os.path.join(d, f))
            if len(b) <= MAX_SEED:
                out.append(b)
    out += [json.dumps(a).encode() for a in (
        [], [["C:\\Certs\\a.pem", "/tmp/b.crt"]], ["0123456789abcdef01234567", "pässwörd"],
        ["3afc4becf9d398dcdb1db3fc44ff2ff3eaffba3be996b4276eee66cd6401f5ce", "pfx", "new password"],
        ["html"], [30], [1e3], [-0.0], {"a": [1, 2.5, None, True, False, "\u2028<&>"]},
    )]
    out += [b'["\\ud83d\\ude00", "\\u0000"]', b'[1.7976931348623157e308, 5e-324, -9223372036854775808]',
            b'  {"x" : {"y" : [[[]]]}}  ']
    return out


def call(method, *args):
    return method.encode() + b"\n" + json.dumps(list(args)).encode()


def dispatch_seeds():
    return [SEP.join(c) for c in (
        [call("AddFiles", ["chain/leaf.pem", "chain/intermediate.pem", "chain/root.pem", "chain/leaf.key"]),
         call("Convert", "@c0", "pem-chain-key", ""), call("Convert", "@c0", "pfx", "password123"),
         call("ExportReport", "json"), call("ExportReport", "html"), call("RemoveFile", "@f1"),
         call("State")],
        [call("AddFiles", ["pkcs12/default.p12", "pkcs12/empty-pass.p12"]), call("Unlock", "@f0", "wrong"),
         call("Unlock", "@f0", "test-pass"), call("Convert", "@c0", "der", ""),
         call("SetExpiringSoonDays", 400), call("Clear")],
        [call("OpenFiles"), call("Convert", "@c1", "p7b", ""), call("Unlock", "@f2", "test-pass"),
         call("ExportReport", "pdf"), call("SetExpiringSoonDays", -1)],
        [call("AddFiles", ["chain/leaf.pem", "chain/LEAF.PEM", "./chain/leaf.pem", "missing.pem",
                           "chain/gen.py", "chain"]), call("Convert", "@c0", "key-pem", "")],
        [b"Unknown\n[]", b"State\n[1]", b"AddFiles\n[[1]]", b"Unlock\n", b"Convert\n[\"a\",\"b\"]"],
        [call("AddFiles", ["chain/leaf.pem", "chain/intermediate.pem", "chain/root.pem", "chain/leaf.key",
                           "pkcs12/default.p12"]),
         b"Rows\n[@g,\"certificates\",1,2]", b"Rows\n[@g,\"findings\",0,500]",
         b"Certificate\n[@g,\"@c1\"]", call("Unlock", "@f4", "wrong"), b"Rows\n[1,\"chains\",0,1]",
         b"Certificate\n[1,\"@c0\"]", b"Rows\n[@g,\"keys\",0,0]"],
    )]


# ---- dictionaries ------------------------------------------------------------------------------

def source_oids():
    oids = set()
    for dirpath, _, filenames in os.walk(os.path.join(ROOT, "src", "certs")):
        for f in filenames:
            if f.endswith((".h", ".cpp")):
                text = read(os.path.join(dirpath, f)).decode("utf-8", "replace")
                oids.update(re.findall(r'"([0-2](?:\.[0-9]+){2,})"', text))
                oids.update(re.findall(r"\b([0-2]\.[0-9]+\.[0-9]+(?:\.[0-9]+)+)\b", text))
    return sorted(o for o in oids if o.count(".") >= 2 and len(o) < 60)


def esc(b):
    return "".join(chr(x) if 0x20 <= x < 0x7F and chr(x) not in '"\\' else f"\\x{x:02x}" for x in b)


def write_dict(name, entries):
    d = os.path.join(HERE, "dict")
    os.makedirs(d, exist_ok=True)
    seen = []
    for e in entries:
        if e not in seen and 0 < len(e) <= 64:
            seen.append(e)
    with open(os.path.join(d, name + ".dict"), "w") as fh:
        fh.write(f"# {name}: generated by fuzz/make_corpus.py\n")
        for e in seen:
            fh.write(f'"{esc(e)}"\n')


def write_dicts():
    der = [oid(o) for o in source_oids()]
    der += [bytes([t]) for t in (0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0C, 0x13, 0x14, 0x16, 0x17,
                                 0x18, 0x1A, 0x1C, 0x1E, 0x30, 0x31, 0x80, 0x81, 0x82, 0x86, 0x87,
                                 0xA0, 0xA1, 0xA2, 0xA3)]
    der += [b"\x30\x82", b"\x30\x81", b"\x02\x01\x00", b"\x02\x01\x03", b"\x02\x01\x01",
            b"\x05\x00", b"\x01\x01\xff", b"\xa0\x03\x02\x01\x02", b"\x03\x01\x00",
            b"\x17\x0d", b"491231235959Z", b"\x18\x0f", b"99991231235959Z", b"20260601000000Z",
            b"\x02\x04\x7f\xff\xff\xff", b"\x02\x08\x7f\xff\xff\xff\xff\xff\xff\xff",
            b"\x02\x02\x08\x00", b"\x04\x00", b"\x31\x00", b"\x30\x00", b"\x80", b"\x84\xff\xff\xff\xff"]
    # Object identifiers with long arcs: a UUID arc (2.25.<128 bits>), the
    # longest arc accepted (32 bytes), runs of continuation bytes to grow one,
    # and a long-form length so an OID can hold kilobytes.
    der += [oid("2.25.329800735698586629295641978511506172918"),
            b"\x06\x21\x69" + b"\xff" * 31 + b"\x7f", b"\xff" * 8, b"\xff" * 32,
            b"\x06\x82\x40\x00\x69\xff", b"\x06\x83\x01\x90\x00\x69\xff"]
    # RSA public exponents just past the longest accepted (2^64 + 1) and of
    # the modulus' length (an INTEGER of 384 bytes).
    der += [b"\x02\x09\x01" + b"\x00" * 7 + b"\x01", b"\x02\x82\x01\x80\x7f\xff"]
    pem = [b"-----BEGIN ", b"-----END ", b"-----", b"\n", b"\r\n", b"Proc-Type: 4,ENCRYPTED",
           b"DEK-Info: AES-128-CBC,00000000000000000000000000000000", b"=", b"=="]
    for label in ("CERTIFICATE", "X509 CERTIFICATE", "TRUSTED CERTIFICATE", "PRIVATE KEY",
                  "RSA PRIVATE KEY", "EC PRIVATE KEY", "ENCRYPTED PRIVATE KEY", "PKCS7",
                  "CERTIFICATE CHAIN", "EC PARAMETERS", "PUBLIC KEY", "CERTIFICATE REQUEST"):
        pem += [label.encode(), f"-----BEGIN {label}-----\n".encode(), f"-----END {label}-----\n".encode()]
    b64 = [b"MII", b"MIIB", b"MIIC", b"MIIE", b"AAAA", b"+/", b"====", b" ", b"\t", b"-_"]
    js = [b"[", b"]", b"{", b"}", b"\"", b":", b",", b"true", b"false", b"null", b"\\u", b"\\ud800",
          b"\\udc00", b"\\\"", b"\\\\", b"-0", b"1e999", b"0.5", b"9223372036854775808",
          b"\xc3\xa4", b"\xed\xa0\x80", b"\xf0\x9f\x98\x80", b"\xe2\x80\xa8"]
    methods = [m.encode() for m in ("AddFiles", "Clear", "Convert", "ExportReport", "OpenFiles",
                                    "RemoveFile", "SetExpiringSoonDays", "State", "Unlock")]
    calls = methods + [b"Rows", b"Certificate", b"@g", b"\"certificates\"", b"\"chains\"",
                       b"\"findings\"", b"500", b"501"]
    calls += [b"\n", b"@f0", b"@f1", b"@c0", b"@c1", b"\"pem-chain\"", b"\"der\"",
                       b"\"p7b\"", b"\"pfx\"", b"\"pem-chain-key\"", b"\"key-pem\"", b"\"json\"",
                       b"\"html\"", b"\"test-pass\"", b"\"chain/leaf.pem\"", b"\"chain/leaf.key\"",
                       b"\"pkcs12/default.p12\"", b"\"chain/root.pem\"", b"\"ec/p256-chain.pem\"", SEP]
    write_dict("der", der)
    write_dict("base64", b64 + pem)
    write_dict("pem", pem + b64 + der[:80])
    write_dict("json", js + methods)
    # PKCS#12 key-derivation costs at and just past their bounds: iteration
    # counts of 2,000,000 (one derivation's limit) and 3,000,000 (a file's
    # budget) and 64- and 128-byte PBKDF2 key lengths.
    costly = [b"\x02\x03\x1e\x84\x80", b"\x02\x03\x1e\x84\x81", b"\x02\x03\x2d\xc6\xc0",
              b"\x02\x03\x2d\xc6\xc1", b"\x02\x01\x40", b"\x02\x02\x00\x80"]
    write_dict("certs", der + pem + costly)
    write_dict("files", der + pem + [SEP] + costly)
    write_dict("dispatch", calls + js)


if __name__ == "__main__":
    sys.exit(main())
