#!/usr/bin/env python3
"""The physical floor of analysing certificate files: the signature
verifications no chain builder can skip, priced with `openssl speed` on this
machine, plus one SHA-256 pass over the DER of every distinct certificate.

    bench-floor.py [--seconds S] FILE...
    bench-floor.py [--seconds S] --counts EARLIER.json     (price the same counts again)

Reads each file (PEM; all certificates in it) with Python's `cryptography`,
pools the distinct certificates (by SHA-256 of the DER) and counts:

  self tests  one verification per certificate whose issuer name has exactly
              the DER of its subject name (the self-signed test needs it);
  edges       per certificate that is not self-signed, one verification per
              pooled certificate with the issuer's name whose key verifies its
              signature ("every real issuer edge");
  chosen      per certificate that is not self-signed and has such an issuer,
              one verification: the edge to the issuer that is chosen (the
              one expiring last), which no search can avoid.

The strict floor is self tests + chosen edges; the edge floor is self tests +
every edge. Signatures that are never verified (MD2/MD5, DSA, unknown
algorithms or key types) cost nothing. Each verification is priced at the
verify rate `openssl speed` reports for the signing key's type (rsaNNNN by
modulus size, ecdsapNNN by curve, ed25519). Prints one JSON object:
{"rates": {...}, "files": {FILE: {...}}} with times in seconds.
"""

import argparse
import warnings
import hashlib
import json
import re
import subprocess
import sys

from cryptography import x509
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives.asymmetric import ec, ed25519, rsa
from cryptography.hazmat.primitives.serialization import Encoding

RSA_SIZES = [512, 1024, 2048, 3072, 4096, 7680, 15360]
CURVES = {"secp224r1": "ecdsap224", "secp256r1": "ecdsap256", "secp384r1": "ecdsap384",
          "secp521r1": "ecdsap521"}
NEVER_VERIFIED = {"1.2.840.113549.1.1.2", "1.2.840.113549.1.1.4"}  # MD2-RSA, MD5-RSA


def speed_name(key):
    """The `openssl speed` algorithm that prices a verification under `key`,
    or None when the analysis never verifies with such a key."""
    if isinstance(key, rsa.RSAPublicKey):
        for size in RSA_SIZES:
            if key.key_size <= size:
                return f"rsa{size}"
        return None
    if isinstance(key, ec.EllipticCurvePublicKey):
        return CURVES.get(key.curve.name)
    if isinstance(key, ed25519.Ed25519PublicKey):
        return "ed25519"
    return None  # DSA, Ed448, ML-DSA and unknown kinds


def verifiable(cert, key):
    return cert.signature_algorithm_oid.dotted_string not in NEVER_VERIFIED and speed_name(key)


def verifies(cert, issuer):
    try:
        cert.verify_directly_issued_by(issuer)
        return True
    except (InvalidSignature, ValueError, TypeError):
        return False


def public_key(cert):
    try:
        return cert.public_key()
    except Exception:  # keys cryptography cannot load are never verified here either
        return None


def count(path):
    data = open(path, "rb").read()
    seen, pool = set(), []
    for c in x509.load_pem_x509_certificates(data):
        der = c.public_bytes(Encoding.DER)
        digest = hashlib.sha256(der).digest()
        if digest not in seen:
            seen.add(digest)
            pool.append((c, der))
    by_subject = {}
    for i, (c, _) in enumerate(pool):
        by_subject.setdefault(c.subject.public_bytes(), []).append(i)

    self_tests, edges, chosen = {}, {}, {}

    def add(table, name):
        table[name] = table.get(name, 0) + 1

    for i, (c, _) in enumerate(pool):
        own = public_key(c)
        issuer_der = c.issuer.public_bytes()
        self_signed = False
        if issuer_der == c.subject.public_bytes() and own is not None and verifiable(c, own):
            add(self_tests, speed_name(own))
            self_signed = verifies(c, c)
        if self_signed:
            continue
        best = None
        for j in by_subject.get(issuer_der, []):
            if j == i:
                continue
            d = pool[j][0]
            key = public_key(d)
            if key is None or not verifiable(c, key) or not verifies(c, d):
                continue
            add(edges, speed_name(key))
            if best is None or d.not_valid_after_utc > pool[best][0].not_valid_after_utc:
                best = j
        if best is not None:
            add(chosen, speed_name(public_key(pool[best][0])))
    der_bytes = sum(len(der) for _, der in pool)
    return {"certificates": len(pool), "derBytes": der_bytes, "selfTests": self_tests,
            "edges": edges, "chosenEdges": chosen}


def speed(algorithms, seconds, block):
    """Verify operations per second per algorithm, and SHA-256 bytes per second."""
    rates = {}
    if algorithms:
        out = subprocess.run(["openssl", "speed", "-mr", "-seconds", str(seconds)] +
                             sorted(algorithms), capture_output=True, text=True).stdout
        for line in out.splitlines():
            f = line.split(":")
            if line.startswith("+F2:"):  # RSA: index, bits, sign/s, verify/s
                rates[f"rsa{f[2]}"] = float(f[4])
            elif line.startswith("+F4:"):  # ECDSA: index, bits, sign/s, verify/s
                rates[{"224": "ecdsap224", "256": "ecdsap256", "384": "ecdsap384",
                       "521": "ecdsap521"}[f[2]]] = float(f[4])
            elif line.startswith("+F6:") and f[3] == "Ed25519":  # EdDSA: index, bits, name, sign, verify
                rates["ed25519"] = float(f[5])
    out = subprocess.run(["openssl", "speed", "-mr", "-seconds", str(seconds), "-bytes", str(block),
                          "-evp", "sha256"], capture_output=True, text=True).stdout
    m = re.search(r"^\+F:\d+:sha256:([0-9.]+)", out, re.M)
    rates["sha256BytesPerSecond"] = float(m.group(1)) if m else float("nan")
    return rates


def price(ops, rates):
    return sum(n / rates[name] for name, n in ops.items())


def main():
    warnings.simplefilter("ignore")  # the CA bundle holds certificates with non-positive serials
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=int, default=1, help="seconds per openssl speed test")
    ap.add_argument("--counts", help="take the counts from an earlier output instead of FILEs")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    if args.counts:
        counts = {f: {k: c[k] for k in ("certificates", "derBytes", "selfTests", "edges",
                                          "chosenEdges")}
                  for f, c in json.load(open(args.counts))["files"].items()}
    elif args.files:
        counts = {f: count(f) for f in args.files}
    else:
        ap.error("give FILEs or --counts")
    algorithms = set()
    for c in counts.values():
        for table in ("selfTests", "edges", "chosenEdges"):
            algorithms.update(c[table])
    total_certs = sum(c["certificates"] for c in counts.values()) or 1
    block = max(64, sum(c["derBytes"] for c in counts.values()) // total_certs)
    rates = speed(algorithms, args.seconds, block)
    for c in counts.values():
        c["hashSeconds"] = c["derBytes"] / rates["sha256BytesPerSecond"]
        c["selfTestSeconds"] = price(c["selfTests"], rates)
        c["strictFloorSeconds"] = c["selfTestSeconds"] + price(c["chosenEdges"], rates) + c["hashSeconds"]
        c["edgeFloorSeconds"] = c["selfTestSeconds"] + price(c["edges"], rates) + c["hashSeconds"]
    json.dump({"rates": rates, "files": counts}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
