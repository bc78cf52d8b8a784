#!/usr/bin/env python3
"""ML-DSA verifications per second with Python's cryptography (48 or later).

Measures the valid Wycheproof vectors of each parameter set, the same ones
bench/mldsa_bench.cpp measures, so the two can be compared in one run:

    scripts/bench-mldsa-python.py && build/bench/mldsa_bench

Two figures per level: "verify" loads each public key once beforehand and
times only verify(); "load+verify" also decodes the raw public key on every
verification, which is what MlDsaVerify does (it takes the raw key bytes).
"""
import json
import os
import sys
import time

from cryptography.hazmat.primitives.asymmetric import mldsa

HERE = os.path.dirname(os.path.abspath(__file__))
VECTORS = os.path.join(HERE, "..", "..", "shared", "testdata", "external", "wycheproof",
                       "testvectors_v1")
KEY_TYPES = {
    "44": mldsa.MLDSA44PublicKey,
    "65": mldsa.MLDSA65PublicKey,
    "87": mldsa.MLDSA87PublicKey,
}


def valid_vectors(level):
    with open(os.path.join(VECTORS, f"mldsa_{level}_verify_test.json")) as f:
        data = json.load(f)
    out = []
    for group in data["testGroups"]:
        pk = bytes.fromhex(group["publicKey"])
        for test in group["tests"]:
            if test["result"] != "valid":
                continue
            out.append((pk, bytes.fromhex(test["msg"]), bytes.fromhex(test["sig"]),
                        bytes.fromhex(test.get("ctx", ""))))
    return out


def rate(fn, vectors, min_seconds):
    """Verifications per second of fn over the vectors, cycled for min_seconds."""
    count = 0
    start = time.perf_counter()
    while True:
        for v in vectors:
            fn(v)
        count += len(vectors)
        elapsed = time.perf_counter() - start
        if elapsed >= min_seconds:
            return count / elapsed


def main():
    min_seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    print(f"cryptography {__import__('cryptography').__version__}")
    for level, key_type in KEY_TYPES.items():
        vectors = valid_vectors(level)
        loaded = [(key_type.from_public_bytes(pk), m, s, c) for pk, m, s, c in vectors]
        for key, m, s, c in loaded:
            key.verify(s, m, c)  # raises on a failure: the vectors must all verify

        def verify(v):
            v[0].verify(v[2], v[1], v[3])

        def load_and_verify(v):
            key_type.from_public_bytes(v[0]).verify(v[2], v[1], v[3])

        r1 = rate(verify, loaded, min_seconds)
        r2 = rate(load_and_verify, vectors, min_seconds)
        print(f"ML-DSA-{level}: {len(vectors)} vectors, verify {r1:,.0f}/s, "
              f"load+verify {r2:,.0f}/s")


if __name__ == "__main__":
    main()
