#!/usr/bin/env python3
"""Crafted pools whose chain building must stay bounded (tests/analysis_bounds_test.cpp).

Writes, next to this script (keys are random, so the outputs are committed; run
python3 gen_bounds.py again only to change the set):

  same-name.pem         200 P-384 certificates named CN=Olvanta Same Name, issued
                        by that name, each with its own key and an authority key
                        identifier, signed by keys that are not in the file: each is
                        a candidate issuer of every other and verifies none
  same-name-issuer.pem  the real holder of that name (self-signed, P-256, the
                        earliest end date, so the issuer choice tries it last) and a
                        leaf it issued whose authority key identifier names it
  deep.pem              a chain of depth 300 from a self-signed root down,
                        Ed25519, and 300 leaves under its lowest certificate
  deep-32.pem           a leaf under a chain of depth 31: 32 links up to the root
  deep-33.pem           a leaf under a chain of depth 32: 33 links

    python3 gen_bounds.py                    # the committed files
    python3 gen_bounds.py deep DEPTH LEAVES OUT.pem
                                             # a deep chain of any size (3000 3000:
                                             # 6,000 certificates, 3 MB of PEM)
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import x509build as xb  # noqa: E402
from x509build import T  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SAME = xb.name(("CN", "Olvanta Same Name"))


def same_name(path: str, count: int = 200):
    certs = []
    for i in range(count):
        key = xb.gen_ec("P-384")
        signer = xb.gen_ec("P-384")
        aki = xb.key_identifier(xb.spki_der(signer.public_key()))
        exts = xb.ca_extensions(key, aki=aki)
        certs.append(xb.certificate(subject=SAME, key=key, issuer=SAME, signer=signer,
                                    serial=0x5000 + i, not_after=T(2034, 1, 1), extensions=exts))
    with open(path, "w") as f:
        f.writelines(xb.cert_pem(c) for c in certs)


def same_name_issuer(path: str):
    key = xb.gen_ec("P-256")
    root = xb.make_root(SAME, key, serial=0x6000, not_after=T(2030, 1, 1))
    leaf = xb.make_leaf(xb.name(("CN", "bounds.example.test")), xb.gen_ec("P-256"), root,
                        serial=0x6001, dns=["bounds.example.test"], not_after=T(2029, 1, 1))
    with open(path, "w") as f:
        f.write(xb.cert_pem(leaf.cert) + xb.cert_pem(root.cert))


def deep(path: str, depth: int, leaves: int):
    keys = [xb.gen_ed25519() for _ in range(4)]  # reused: only the signatures must verify
    parent = xb.make_root(xb.name(("CN", "Deep 0")), keys[0], serial=1)
    certs = [parent.cert]
    for d in range(1, depth):
        parent = xb.make_ca(xb.name(("CN", f"Deep {d}")), keys[d % 4], parent, serial=1 + d)
        certs.append(parent.cert)
    for i in range(leaves):
        certs.append(xb.make_leaf(xb.name(("CN", f"leaf {i}")), keys[(depth + i) % 4], parent,
                                  serial=100000 + i).cert)
    with open(path, "w") as f:
        f.writelines(xb.cert_pem(c) for c in reversed(certs))


def main(argv):
    if len(argv) == 4 and argv[0] == "deep":
        deep(argv[3], int(argv[1]), int(argv[2]))
        return
    if argv:
        sys.exit(__doc__)
    same_name(os.path.join(HERE, "same-name.pem"))
    same_name_issuer(os.path.join(HERE, "same-name-issuer.pem"))
    deep(os.path.join(HERE, "deep.pem"), 300, 300)
    deep(os.path.join(HERE, "deep-32.pem"), 31, 1)
    deep(os.path.join(HERE, "deep-33.pem"), 32, 1)


if __name__ == "__main__":
    main(sys.argv[1:])
