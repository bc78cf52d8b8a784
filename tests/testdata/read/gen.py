#!/usr/bin/env python3
"""Generates the fixtures of the file reader's tests (tests/testdata/read).

Certificates have fixed dates (x509build); keys are random, so the outputs
are committed. Tools: the openssl CLI (PKCS#12, PKCS#7, encrypted keys,
trusted certificates), Java's keytool (a certificates-only trust store) and
../pkcs12build.py for PKCS#12 files that no tool writes. README.md lists
what each file is and its password.

Run from anywhere: python3 tests/testdata/read/gen.py
"""

import base64
import datetime
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

from cryptography import x509  # noqa: E402
from cryptography.hazmat.primitives import hashes, serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import x25519  # noqa: E402
from cryptography.hazmat.primitives.serialization import pkcs12 as pyca_pkcs12  # noqa: E402

import der  # noqa: E402
import pkcs12build as p  # noqa: E402
import x509build as xb  # noqa: E402

PASSWORD = "Olvanta-test-1"


def write(name: str, data) -> None:
    path = HERE / name
    path.parent.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    path.write_bytes(data)


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, **kw)


def pem_key(key) -> str:
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption()).decode()


def main() -> None:
    tmp = pathlib.Path(tempfile.mkdtemp())
    try:
        build(tmp)
    finally:
        shutil.rmtree(tmp)


def build(tmp: pathlib.Path) -> None:
    # --- the chain: EC root, EC intermediate, RSA leaf; an EC leaf -------------
    root = xb.make_root(xb.name([("CN", "Olvanta Read Root")]), xb.gen_ec("P-256"))
    inter = xb.make_ca(xb.name([("CN", "Olvanta Read Intermediate")]), xb.gen_ec("P-256"), root)
    leaf_key = xb.gen_rsa(2048)
    leaf = xb.make_leaf(xb.name([("CN", "leaf.olvanta.test")]), leaf_key, inter,
                        dns=["leaf.olvanta.test"])
    ec_leaf = xb.make_leaf(xb.name([("CN", "ec-leaf.olvanta.test")]), xb.gen_ec("P-256"), inter,
                           serial=4)
    x25519_key = x25519.X25519PrivateKey.generate()

    certs = {"root": root, "inter": inter, "leaf": leaf, "ec-leaf": ec_leaf}
    for n, c in certs.items():
        write(f"{n}.der", c.cert)
        write(f"{n}.pem", xb.cert_pem(c.cert))
    write("leaf-key.pem", pem_key(leaf_key))
    write("ec-leaf-key.pem", pem_key(ec_leaf.key))
    write("leaf-key.pk8.der", xb.pkcs8_der(leaf_key))
    write("leaf-key.pkcs1.der", xb.traditional_der(leaf_key))
    write("ec-leaf-key.sec1.der", xb.traditional_der(ec_leaf.key))
    write("x25519-key.pem", pem_key(x25519_key))

    chain_pem = xb.cert_pem(leaf.cert) + xb.cert_pem(inter.cert) + xb.cert_pem(root.cert)
    (tmp / "chain.pem").write_text(chain_pem)
    (tmp / "cas.pem").write_text(xb.cert_pem(inter.cert) + xb.cert_pem(root.cert))
    (tmp / "leaf.pem").write_text(xb.cert_pem(leaf.cert))
    (tmp / "key.pem").write_text(pem_key(leaf_key))
    (tmp / "ec-leaf.pem").write_text(xb.cert_pem(ec_leaf.cert))
    (tmp / "ec-key.pem").write_text(pem_key(ec_leaf.key))
    (tmp / "root.pem").write_text(xb.cert_pem(root.cert))

    # --- PKCS#12 by the openssl CLI --------------------------------------------------
    def ossl_p12(out: str, *extra, key="key.pem", cert="leaf.pem", password=PASSWORD):
        args = ["openssl", "pkcs12", "-export", "-in", str(tmp / cert),
                "-passout", f"pass:{password}", "-out", str(HERE / out)]
        if key:
            args += ["-inkey", str(tmp / key)]
        args += list(extra)
        run(*args)

    # OpenSSL 3 defaults: PBES2 (PBKDF2-HMAC-SHA-256, AES-256-CBC), HMAC-SHA-256 MAC.
    ossl_p12("openssl-default.p12", "-certfile", str(tmp / "cas.pem"))
    # -legacy: certificates RC2-40, key 3DES, HMAC-SHA-1 MAC.
    ossl_p12("openssl-legacy.p12", "-legacy", "-certfile", str(tmp / "cas.pem"))
    ossl_p12("openssl-rc2-128.p12", "-legacy", "-certpbe", "PBE-SHA1-RC2-128",
             "-keypbe", "PBE-SHA1-3DES")
    ossl_p12("openssl-aes128-sha512mac.p12", "-certpbe", "AES-128-CBC", "-keypbe",
             "AES-192-CBC", "-macalg", "sha512", key="ec-key.pem", cert="ec-leaf.pem")
    ossl_p12("openssl-emptypw.p12", "-certfile", str(tmp / "cas.pem"), password="")
    ossl_p12("openssl-nomac.p12", "-nomac", "-keypbe", "NONE", "-certpbe", "NONE",
             password="")
    ossl_p12("openssl-nokeys.p12", "-nokeys", "-certfile", str(tmp / "cas.pem"), key=None)

    # --- Java keytool: a certificates-only trust store, and a key store ----------
    for f in ("java-truststore.p12", "java-keystore.p12"):
        (HERE / f).unlink(missing_ok=True)
    for alias, n in (("root", "root"), ("intermediate", "inter")):
        run("keytool", "-importcert", "-noprompt", "-storetype", "PKCS12", "-keystore",
            str(HERE / "java-truststore.p12"), "-storepass", PASSWORD, "-alias", alias,
            "-file", str(HERE / f"{n}.pem"), stderr=subprocess.DEVNULL)
    run("keytool", "-importkeystore", "-noprompt", "-srckeystore",
        str(HERE / "openssl-default.p12"), "-srcstoretype", "PKCS12", "-srcstorepass", PASSWORD,
        "-destkeystore", str(HERE / "java-keystore.p12"), "-deststoretype", "PKCS12",
        "-deststorepass", "java-" + PASSWORD, stderr=subprocess.DEVNULL)

    # --- PKCS#7 by the openssl CLI --------------------------------------------------
    crl = (x509.CertificateRevocationListBuilder()
           .issuer_name(x509.load_der_x509_certificate(inter.cert).subject)
           .last_update(datetime.datetime(2025, 6, 1, tzinfo=datetime.timezone.utc))
           .next_update(datetime.datetime(2035, 6, 1, tzinfo=datetime.timezone.utc))
           .add_revoked_certificate(
               x509.RevokedCertificateBuilder().serial_number(99)
               .revocation_date(datetime.datetime(2025, 5, 1, tzinfo=datetime.timezone.utc))
               .build())
           .sign(inter.key, hashes.SHA256()))
    (tmp / "crl.pem").write_bytes(crl.public_bytes(serialization.Encoding.PEM))
    crl_der = crl.public_bytes(serialization.Encoding.DER)
    for fmt, ext in (("DER", "der"), ("PEM", "pem")):
        run("openssl", "crl2pkcs7", "-nocrl", "-certfile", str(tmp / "chain.pem"),
            "-outform", fmt, "-out", str(HERE / f"chain.p7b.{ext}"))
        run("openssl", "crl2pkcs7", "-in", str(tmp / "crl.pem"), "-certfile",
            str(tmp / "chain.pem"), "-outform", fmt, "-out", str(HERE / f"chain-crl.p7b.{ext}"))
        run("openssl", "crl2pkcs7", "-in", str(tmp / "crl.pem"), "-outform", fmt,
            "-out", str(HERE / f"crl-only.p7b.{ext}"))

    # --- PEM forms by the openssl CLI ------------------------------------------------
    run("openssl", "pkcs8", "-topk8", "-in", str(tmp / "key.pem"), "-v2", "aes-256-cbc",
        "-passout", f"pass:{PASSWORD}", "-out", str(HERE / "key-encrypted-pkcs8.pem"))
    run("openssl", "rsa", "-in", str(tmp / "key.pem"), "-traditional", "-aes128", "-passout",
        f"pass:{PASSWORD}", "-out", str(HERE / "key-legacy-encrypted.pem"),
        stderr=subprocess.DEVNULL)
    run("openssl", "rsa", "-in", str(tmp / "key.pem"), "-traditional",
        "-out", str(HERE / "key-pkcs1.pem"), stderr=subprocess.DEVNULL)
    run("openssl", "ecparam", "-name", "prime256v1", "-genkey",
        "-out", str(HERE / "ec-key-with-params.pem"))
    run("openssl", "x509", "-in", str(tmp / "root.pem"), "-trustout", "-addtrust", "serverAuth",
        "-out", str(HERE / "root-trusted.pem"))

    # --- hand-built PKCS#12 files ------------------------------------------------------
    pw = PASSWORD
    leaf_p8 = xb.pkcs8_der(leaf_key)
    ec_p8 = xb.pkcs8_der(ec_leaf.key)
    lkid = [p.local_key_id(b"\x01" * 20)]
    aes = p.Pbes2()

    def certs_item(*cs, scheme=aes, attrs=None):
        return p.encrypted_item(p.safe_contents(*[p.cert_bag(c, attrs) for c in cs]), pw, scheme)

    def key_item(p8=leaf_p8, scheme=aes):
        return p.data_item(p.safe_contents(p.shrouded_key_bag(p8, pw, scheme, lkid)))

    hand = {}
    hand["two-keys"] = p.pfx([certs_item(leaf.cert), p.data_item(p.safe_contents(
        p.shrouded_key_bag(leaf_p8, pw, aes), p.key_bag(ec_p8)))], pw)
    hand["three-items"] = p.pfx([certs_item(leaf.cert), key_item(), certs_item(inter.cert)], pw)
    hand["zero-items"] = p.pfx([], pw)
    hand["x25519-key"] = p.pfx(
        [certs_item(leaf.cert), key_item(xb.pkcs8_der(x25519_key))], pw)
    hand["plain-key-bag"] = p.pfx([p.data_item(p.safe_contents(
        p.cert_bag(ec_leaf.cert), p.key_bag(ec_p8), p.cert_bag(inter.cert)))], pw)
    hand["key-only"] = p.pfx([key_item()], pw)
    hand["cert-only-unmarked"] = p.pfx([certs_item(root.cert)], pw)
    trusted = [p.trusted_attr()]
    hand["truststore-marked"] = p.pfx([certs_item(root.cert, inter.cert, attrs=trusted)], pw)
    hand["truststore-partly-marked"] = p.pfx([p.encrypted_item(p.safe_contents(
        p.cert_bag(root.cert, trusted), p.cert_bag(inter.cert)), pw, aes)], pw)
    hand["truststore-two-items"] = p.pfx(
        [certs_item(root.cert, attrs=trusted), certs_item(inter.cert, attrs=trusted)], pw)
    hand["truststore-empty-safe"] = p.pfx([p.data_item(p.safe_contents())], pw)
    hand["other-bags-skipped"] = p.pfx([p.data_item(p.safe_contents(
        p.safe_bag(p.OID_SECRET_BAG, der.seq(der.oid("1.2.3.4"), der.explicit(0, der.null()))),
        p.cert_bag(ec_leaf.cert),
        p.safe_bag(p.OID_CRL_BAG, der.seq(der.oid("1.2.840.113549.1.9.23.1"),
                                          der.explicit(0, der.octet_string(crl_der)))),
        p.key_bag(ec_p8)))], pw)
    # The MAC with either form of the empty password; the key under 3DES with
    # the same password form.
    zero = b""
    hand["mac-zero-length-password"] = p.pfx(
        [p.data_item(p.safe_contents(p.cert_bag(ec_leaf.cert))),
         p.data_item(p.safe_contents(p.shrouded_key_bag(ec_p8, "", p.Pbe3Des(bmp=zero))))],
        "", bmp=zero)
    hand["mac-empty-bmp-password"] = p.pfx(
        [p.data_item(p.safe_contents(p.cert_bag(ec_leaf.cert))),
         p.data_item(p.safe_contents(p.shrouded_key_bag(ec_p8, "", p.Pbe3Des())))], "")
    hand["nomac-plain"] = p.pfx([p.data_item(p.safe_contents(p.cert_bag(ec_leaf.cert),
                                                              p.key_bag(ec_p8)))], "", mac=None)
    # No MAC, encrypted with the empty password and one iteration: small and
    # fast enough to be mutated byte by byte in the robustness tests.
    hand["nomac-encrypted"] = p.pfx(
        [p.encrypted_item(p.safe_contents(p.cert_bag(ec_leaf.cert)), "",
                          p.Pbes2(key_len=16, iterations=1)),
         p.data_item(p.safe_contents(p.shrouded_key_bag(ec_p8, "", p.Pbe3Des(iterations=1))))],
        "", mac=None)
    hand["bad-content-type"] = p.pfx([p.other_item(p.OID_ENVELOPED_DATA, b"\x30\x00")], pw)
    hand["encrypted-data-v1"] = p.pfx(
        [p.encrypted_item(p.safe_contents(p.cert_bag(leaf.cert)), pw, aes, version=1)], pw)
    hand["sdsi-cert-bag"] = p.pfx([p.data_item(p.safe_contents(
        p.cert_bag(leaf.cert, cert_type=p.OID_SDSI_CERT))), key_item()], pw)
    hand["two-certs-in-bag"] = p.pfx([p.data_item(p.safe_contents(
        p.cert_bag(leaf.cert + inter.cert))), key_item()], pw)
    hand["empty-cert-bag"] = p.pfx([p.data_item(p.safe_contents(p.cert_bag(b""))), key_item()],
                                   pw)
    hand["mac-md5"] = p.pfx([certs_item(leaf.cert), key_item()], pw, mac="md5")
    hand["mac-sha1"] = p.pfx([certs_item(leaf.cert), key_item()], pw, mac="sha1")
    hand["mac-sha512"] = p.pfx([certs_item(leaf.cert), key_item()], pw, mac="sha512")
    hand["mac-sha384"] = p.pfx([certs_item(leaf.cert), key_item()], pw, mac="sha384")
    hand["mac-iterations-default"] = p.pfx([certs_item(leaf.cert), key_item()], pw, iterations=1)
    # PBMAC1 (RFC 9579).
    body = [certs_item(leaf.cert), key_item()]
    for kl in (19, 20, 64, 65):
        hand[f"pbmac1-keylen-{kl}"] = p.pfx(body, pw, mac="pbmac1", key_len=kl)
    hand["pbmac1-keylen-absent"] = p.pfx(body, pw, mac="pbmac1", key_len=None, derive_len=32)
    hand["pbmac1-sha512-prf-absent"] = p.pfx(body, pw, mac="pbmac1", prf="sha1",
                                             prf_absent=True, mac_alg="sha512")
    hand["pbmac1-sha512-sha1"] = p.pfx(body, pw, mac="pbmac1", prf="sha512", mac_alg="sha1")
    hand["pbmac1-prf-sha384"] = p.pfx(body, pw, mac="pbmac1", prf="sha384")
    hand["pbmac1-mac-sha384"] = p.pfx(body, pw, mac="pbmac1", mac_alg="sha384")
    hand["pbmac1-kdf-other"] = p.pfx(body, pw, mac="pbmac1", kdf_oid="1.3.6.1.4.1.11591.4.11")
    # PBES2 variants and failures.
    hand["pbes2-sha1-prf-absent-aes128"] = p.pfx(
        [certs_item(leaf.cert, scheme=p.Pbes2(key_len=16, prf="sha1", prf_absent=True)),
         key_item(scheme=p.Pbes2(key_len=24, prf="sha512"))], pw)
    for iv in (0, 8, 15, 17, 32):
        hand[f"pbes2-iv-{iv}"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbes2(iv_len=iv)),
                                        key_item()], pw)
    hand["pbes2-prf-sha384"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbes2(prf="sha384")),
                                      key_item()], pw)
    hand["pbes2-cipher-3des"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbes2(
        cipher_oid="1.2.840.113549.3.7")), key_item()], pw)
    hand["pbes2-kdf-scrypt"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbes2(
        kdf_oid="1.3.6.1.4.1.11591.4.11")), key_item()], pw)
    hand["pbes2-salt-not-octets"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbes2(
        salt_as_alg=True)), key_item()], pw)
    hand["pbe-md5-des"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbe3Des(
        oid="1.2.840.113549.1.5.3")), key_item()], pw)
    hand["pbe-3des-sha1"] = p.pfx([certs_item(leaf.cert, scheme=p.Pbe3Des()),
                                   key_item(scheme=p.Pbe3Des())], pw)

    def bad_pad(data):
        return data[:-1] + bytes([data[-1] ^ 0x40])

    hand["bad-padding"] = p.pfx([p.encrypted_item(p.safe_contents(p.cert_bag(leaf.cert)), pw,
                                                  aes, mangle=bad_pad), key_item()], pw)
    hand["not-block-multiple"] = p.pfx([p.encrypted_item(
        p.safe_contents(p.cert_bag(leaf.cert)), pw, aes, mangle=lambda d: d[:-3]), key_item()], pw)
    hand["empty-encrypted"] = p.pfx([p.encrypted_item(
        p.safe_contents(p.cert_bag(leaf.cert)), pw, aes, mangle=lambda d: b""), key_item()], pw)
    hand["encrypted-content-absent"] = p.pfx([p.encrypted_item(
        p.safe_contents(p.cert_bag(leaf.cert)), pw, aes, drop_content=True), key_item()], pw)
    hand["version-2"] = p.pfx([certs_item(leaf.cert), key_item()], pw, version=2)
    for n, data in hand.items():
        write(f"hand-{n}.p12", data)

    # The hand-built files that a standard reader should open do open in
    # `cryptography` (an independent check of pkcs12build's MAC and ciphers).
    for n in ("plain-key-bag", "other-bags-skipped", "mac-sha1", "mac-sha512",
              "pbes2-sha1-prf-absent-aes128", "pbe-3des-sha1", "mac-iterations-default"):
        k, c, extra = pyca_pkcs12.load_key_and_certificates(hand[n], pw.encode())
        assert k is not None and c is not None, n
    for n in ("mac-empty-bmp-password", "nomac-plain"):
        k, c, extra = pyca_pkcs12.load_key_and_certificates(hand[n], None)
        assert k is not None and c is not None, n
    run("openssl", "pkcs12", "-in", str(HERE / "hand-nomac-encrypted.p12"), "-passin", "pass:",
        "-nodes", stderr=subprocess.DEVNULL)

    # Base64 of PKCS#12 and DER, wrapped in different ways.
    def wrap(data: bytes, width: int, eol: str) -> str:
        b = base64.b64encode(data).decode()
        return eol.join(b[i:i + width] for i in range(0, len(b), width)) + eol

    write("openssl-default.p12.b64", wrap((HERE / "openssl-default.p12").read_bytes(), 76, "\r\n"))
    write("leaf.der.b64", wrap(leaf.cert, 64, "\n"))


if __name__ == "__main__":
    os.umask(0o022)
    main()
