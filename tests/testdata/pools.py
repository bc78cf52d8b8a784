"""Benchmark inputs, generated on demand (never committed).

    python3 pools.py big OUT.pem       ~6,000 distinct certificates, just under 8 MiB of PEM
    python3 pools.py deep DIR N        N certificates in chains of depth 5
    python3 pools.py wide DIR N        N certificates: few roots and intermediates, many
                                       leaves, many cross-signed intermediates with equal names
    python3 pools.py workspace DIR     a full workspace: 32 PEM bundles just under 8 MiB each
                                       (ws-00.pem .. ws-31.pem, about 500,000 certificates),
                                       P-256 leaves under 32 intermediates under one root

The certificate count, names, serials and dates depend only on the arguments; keys are random.
"""

import os
import random
import sys
import time

import x509build as xb
from x509build import T

LIMIT = 8 * 1024 * 1024  # the reader's file size limit


def _name(cn: str, o="Olvanta Bench") -> bytes:
    return xb.name(("C", "US"), ("O", o), ("CN", cn))


def _serial(n: int) -> int:
    # 16 octets with the top bit set: every serial has the same DER length.
    return (0x80 << 120) | n


def big(out: str, count: int = 6000):
    """One PEM bundle of `count` distinct certificates under one CA, all with
    the same RSA key, each padded so that the whole file stays just under the
    8 MiB limit."""
    key = xb.gen_rsa()
    ca_name = _name("Olvanta Bench CA")
    ca = xb.make_root(ca_name, key, serial=_serial(0))
    spki = xb.spki_der(key.public_key())
    ski = xb.key_identifier(spki)

    def leaf(i: int, pad: int) -> bytes:
        dns = f"bench-{i:06d}.example.test"
        exts = [xb.basic_constraints(False),
                xb.key_usage("digitalSignature", "keyEncipherment"),
                xb.ext_key_usage("serverAuth"),
                xb.subject_alt_name(("dns", dns), ("dns", "p" * pad + ".example.test")),
                xb.authority_key_id(ski)]
        return xb.certificate(subject=_name(dns), key=key, issuer=ca_name, signer=key,
                              serial=_serial(i), extensions=exts, spki=spki)

    ca_pem = xb.cert_pem(ca.cert)
    budget = LIMIT - 4096 - len(ca_pem)  # a little slack below the limit
    per = budget // (count - 1)
    pad = 1
    while len(xb.cert_pem(leaf(1, pad + 1))) <= per:
        pad += 1
    with open(out, "w") as f:
        f.write(ca_pem)
        for i in range(1, count):
            f.write(xb.cert_pem(leaf(i, pad)))
    size = os.path.getsize(out)
    assert size <= LIMIT, size
    print(f"{out}: {count} certificates, {size} bytes")


def _write(dirname: str, stem: str, certs, keys):
    os.makedirs(dirname, exist_ok=True)
    base = os.path.join(dirname, stem)
    with open(base + ".pem", "w") as f:
        f.writelines(xb.cert_pem(c) for c in certs)
    shuffled = list(certs)
    random.Random(len(certs)).shuffle(shuffled)
    with open(base + "-shuffled.pem", "w") as f:
        f.writelines(xb.cert_pem(c) for c in shuffled)
    with open(base + "-keys.pem", "w") as f:
        f.writelines(xb.pem("PRIVATE KEY", xb.pkcs8_der(k)) for k in keys[:32])
    print(f"{base}.pem, {base}-shuffled.pem: {len(certs)} certificates; "
          f"{base}-keys.pem: {min(len(keys), 32)} leaf keys")


def deep(dirname: str, n: int):
    """Chains root -> three intermediates -> leaf, each with its own names and
    keys; written leaf first per chain. N is rounded down to a multiple of 5
    (at least one chain)."""
    certs, keys = [], []
    chains = max(1, n // 5)
    for c in range(chains):
        parent = xb.make_root(_name(f"Deep Root {c:05d}"), xb.gen_ec(), serial=_serial(c * 8))
        chain = [parent.cert]
        for lvl in (1, 2, 3):
            parent = xb.make_ca(_name(f"Deep Intermediate {c:05d}.{lvl}"), xb.gen_ec(), parent,
                                serial=_serial(c * 8 + lvl))
            chain.append(parent.cert)
        lk = xb.gen_ec()
        leaf = xb.make_leaf(_name(f"deep-{c:05d}.example.test"), lk, parent,
                            serial=_serial(c * 8 + 4), dns=[f"deep-{c:05d}.example.test"])
        chain.append(leaf.cert)
        certs += reversed(chain)
        keys.append(lk)
    _write(dirname, f"deep-{n}", certs, keys)


def wide(dirname: str, n: int):
    """Four roots, a few intermediates, cross-signed copies of those
    intermediates (same subject and key under another root, own serial and
    end date), and leaves spread over the intermediates."""
    roots = [xb.make_root(_name(f"Wide Root {r}"), xb.gen_ec(), serial=_serial(r)) for r in range(4)]
    k = max(2, n // 200)
    copies = max(4, n // 20)
    inters = []
    for i in range(k):
        key = xb.gen_ec()
        inters.append(xb.make_ca(_name(f"Wide Intermediate {i:03d}"), key, roots[i % 4],
                                 serial=_serial(0x1000 + i), not_after=T(2035, 1, 1)))
    cross = []
    for j in range(copies):
        base = inters[j % k]
        home = (j % k) % 4  # the root that issued the original
        root = roots[(home + 1 + (j // k) % 3) % 4]
        c = xb.make_ca(base.subject, base.key, root, serial=_serial(0x10000 + j),
                       not_after=T(2030 + j % 5, 1 + j % 12, 1))
        cross.append(c.cert)
    certs = [r.cert for r in roots] + [i.cert for i in inters] + cross
    keys = []
    for m in range(max(0, n - len(certs))):
        lk = xb.gen_ec()
        parent = inters[m % k]
        leaf = xb.make_leaf(_name(f"wide-{m:06d}.example.test"), lk, parent,
                            serial=_serial(0x100000 + m), dns=[f"wide-{m:06d}.example.test"])
        certs.append(leaf.cert)
        keys.append(lk)
    _write(dirname, f"wide-{n}", certs, keys)


WORKSPACE_FILES = 32  # the workspace's file limit


def _ws_inter_name(k: int) -> bytes:
    # Short names keep each leaf near 360 bytes of DER, so a bundle holds about 15,500.
    return xb.name(("CN", f"WS Intermediate {k:02d}"))


def _ws_bundle(job):
    """One bundle of the workspace: leaves under intermediate `k` until the file is just
    under the size limit, then the intermediate and the root."""
    from cryptography.hazmat.primitives.serialization import load_der_private_key

    out, k, inter_key_der, inter_cert, inter_ski, root_cert, leaf_spki = job
    inter_key = load_der_private_key(inter_key_der, None)
    inter_name = _ws_inter_name(k)
    alg = "ecdsa-sha256"
    alg_id = xb.SIGALGS[alg][0]
    tail = xb.cert_pem(inter_cert) + xb.cert_pem(root_cert)
    budget = LIMIT - 1024 - len(tail)
    validity = (xb.VALID_FROM, xb.VALID_TO)
    aki = xb.authority_key_id(inter_ski)
    size = 0
    n = 0
    with open(out, "w") as f:
        while True:
            dns = f"w{k:02d}{n:05d}.test"
            tbs = xb.tbs_certificate(
                serial=(k + 1) << 24 | n, sigalg_id=alg_id, issuer=inter_name,
                not_before=validity[0], not_after=validity[1],
                subject=xb.name(("CN", dns)), spki=leaf_spki,
                extensions=[xb.subject_alt_name(("dns", dns)), aki])
            pem = xb.cert_pem(xb.sign_tbs(tbs, inter_key, alg))
            if size + len(pem) > budget:
                break
            f.write(pem)
            size += len(pem)
            n += 1
        f.write(tail)
    assert os.path.getsize(out) <= LIMIT
    return n + 2


def workspace(dirname: str):
    """The workspace at its file limit: WORKSPACE_FILES PEM bundles of just under 8 MiB.
    Bundle k holds leaves (P-256, one SAN and an authority key identifier each, all with
    the same key: only the issuer signatures have to verify) under intermediate k, then
    intermediate k and the root. The bundles are written in parallel."""
    import multiprocessing

    os.makedirs(dirname, exist_ok=True)
    root_key = xb.gen_ec()
    root = xb.make_root(xb.name(("CN", "WS Root")), root_key, serial=_serial(1))
    leaf_spki = xb.spki_der(xb.gen_ec().public_key())
    jobs = []
    for k in range(WORKSPACE_FILES):
        key = xb.gen_ec()
        inter = xb.make_ca(_ws_inter_name(k), key, root, serial=_serial(2 + k))
        jobs.append((os.path.join(dirname, f"ws-{k:02d}.pem"), k, xb.pkcs8_der(key),
                     inter.cert, inter.ski, root.cert, leaf_spki))
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        counts = pool.map(_ws_bundle, jobs)
    distinct = sum(counts) - 2 * len(counts) + len(counts) + 1
    print(f"{dirname}/ws-*.pem: {len(counts)} bundles, {distinct} distinct certificates")


def main(argv):
    t = time.time()
    if len(argv) == 2 and argv[0] == "big":
        big(argv[1])
    elif len(argv) == 2 and argv[0] == "workspace":
        workspace(argv[1])
    elif len(argv) == 3 and argv[0] in ("deep", "wide"):
        globals()[argv[0]](argv[1], int(argv[2]))
    else:
        sys.exit(__doc__)
    print(f"{time.time() - t:.1f} s")


if __name__ == "__main__":
    main(sys.argv[1:])
