"""Regenerates every committed fixture under this folder.

Usage: python3 gen_fixtures.py OUTDIR   (generate.sh passes its own folder)
"""

import shutil
import sys

import gen_certs
import gen_containers
import manifest
import readme
from fixtures import Registry

FOLDERS = ["chain", "ec", "ed25519", "sigalgs", "names", "validity", "weak", "chains-complex",
           "ext", "pkcs12", "pkcs7", "pem"]


def main(out):
    reg = Registry(out)
    try:
        ch = gen_certs.gen_chain(reg)
        ec = gen_certs.gen_ec(reg)
        ed = gen_certs.gen_ed25519(reg)
        sig = gen_certs.gen_sigalgs(reg)
        names = gen_certs.gen_names(reg)
        gen_certs.gen_validity(reg)
        gen_certs.gen_weak(reg)
        gen_certs.gen_complex(reg)
        gen_certs.gen_ext(reg)
        gen_containers.gen_pkcs12(reg, ch, ec, ed, sig)
        gen_containers.gen_pkcs7(reg, ch)
        gen_containers.gen_pem(reg, ch, ec, names)
        m = manifest.write(reg, f"{out}/manifest.json")
        readme.update(m, f"{out}/README.md")
    finally:
        shutil.rmtree(reg.tmp, ignore_errors=True)
    print(f"{len(reg.files)} files, {len(m['certificates'])} certificates, {len(m['keys'])} keys")


if __name__ == "__main__":
    main(sys.argv[1])
