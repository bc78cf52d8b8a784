"""Container and text-form fixtures: pkcs12/, pkcs7/ and pem/.

They wrap the certificates and keys made by gen_certs.py. Most are written by
`openssl pkcs12`, `openssl crl2pkcs7`, `openssl cms` and Java's `keytool`;
the cases that no tool writes are assembled in pkcs12build.py.
"""

import base64
import hashlib
import shutil

import der
import pkcs12build as p12
import x509build as xb
from fixtures import (
    ERR_EMPTY,
    ERR_NO_P7_CERTS,
    ERR_NO_PEM,
    ERR_PASSWORD_INCORRECT,
    ERR_PASSWORD_REQUIRED,
    ERR_PEM_CERT,
    ERR_PEM_PKCS7,
    ERR_UNRECOGNIZED,
    ERR_UNSUPPORTED_KEY,
    NOTE_BASE64,
    NOTE_CERTS_ONLY,
    NOTE_LEGACY,
    NOTE_PKCS8,
    err_p12,
    note_ignored,
    run,
)
from gen_certs import OpenSSLCA

PASS = "test-pass"
UMLAUT = "pässwörd"


def _w(reg, name, text):
    return reg.tmpfile(name, text)


def pem_certs(text):
    """DER of every CERTIFICATE block of a text, in order."""
    return [base64.b64decode("".join(b.split("-----")[1].split()))
            for b in text.split("-----BEGIN CERTIFICATE")[1:]]


def p12_cert_order(path, password, legacy=False):
    """Certificates of a PKCS#12 file in bag order, as openssl prints them."""
    args = ["openssl", "pkcs12", "-in", path, "-nokeys", "-passin", f"pass:{password}"]
    if legacy:
        args.append("-legacy")
    text = run(args).decode()
    return pem_certs(text)


def authsafe_items(data: bytes) -> int:
    """Number of ContentInfo items in the authenticated safe of a PFX."""
    _, auth_ci, *_ = der.children(data)
    octets = der.content(der.children(auth_ci)[1])  # [0] EXPLICIT
    return len(der.children(der.content(octets)))


# --- pkcs12/ -------------------------------------------------------------------


def gen_pkcs12(reg, ch, ec, ed, sig):
    leaf, inter, root, lk = ch["leaf"].cert, ch["inter"].cert, ch["root"].cert, ch["leaf_key"]
    key_pem = _w(reg, "p12-leaf.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(lk)))
    leaf_pem = _w(reg, "p12-leaf.pem", xb.cert_pem(leaf))
    chain_pem = _w(reg, "p12-chain.pem", xb.cert_pem(inter) + xb.cert_pem(root))
    bundle_pem = _w(reg, "p12-bundle.pem", xb.cert_pem(leaf) + xb.cert_pem(inter) + xb.cert_pem(root))
    full = [leaf, inter, root]

    def ossl(rel, desc, args, password=PASS, certs=full, keys=(lk,), legacy_read=False,
             check=True, retry_until=None, **kw):
        out = reg.path(rel)
        for _ in range(20):
            run(["openssl", "pkcs12", "-export", "-out", out, "-passout", f"pass:{password}", *args])
            if retry_until is None or retry_until(open(out, "rb").read()):
                break
        else:
            raise RuntimeError(f"{rel}: no acceptable output")
        if password and "-nomac" not in args:
            kw.setdefault("without_password", ERR_PASSWORD_REQUIRED)
        if check:
            assert p12_cert_order(out, password, legacy_read) == list(certs), rel
        kw.setdefault("fmt", "PKCS#12" if not kw.get("error") and not kw.get("error_prefix") else None)
        reg.file(rel, None, desc, certs=certs if kw["fmt"] else [], keys=keys if kw["fmt"] else [],
                 password=password, **kw)
        return out

    std = ["-inkey", key_pem, "-in", leaf_pem, "-certfile", chain_pem]
    d = ossl("pkcs12/default.p12", "openssl pkcs12 -export defaults (OpenSSL 3: PBES2 with "
             "PBKDF2-HMAC-SHA-256 and AES-256-CBC for certificates and key, HMAC-SHA-256 MAC, "
             "2048 iterations): key, leaf, intermediate, root; friendly name \"Olvanta Test Leaf\".",
             std + ["-name", "Olvanta Test Leaf"])
    ossl("pkcs12/legacy.p12", "-legacy: certificates under pbeWithSHAAnd40BitRC2-CBC, key under "
         "pbeWithSHAAnd3-KeyTripleDES-CBC, HMAC-SHA-1 MAC.", std + ["-legacy"], legacy_read=True)
    ossl("pkcs12/macalg-sha512.p12", "-macalg sha512 (HMAC-SHA-512 MAC).", std + ["-macalg", "sha512"])
    ossl("pkcs12/macalg-sha1.p12", "-macalg sha1 with PBES2/AES-256 encryption.", std + ["-macalg", "sha1"])
    e384 = err_p12("MAC digest algorithm not supported: 2.16.840.1.101.3.4.2.2")
    ossl("pkcs12/macalg-sha384.p12", "-macalg sha384: a MAC digest that the reader does not "
         "support.", std + ["-macalg", "sha384"], error=e384, without_password=e384)
    ossl("pkcs12/aes128-certs-aes192-key.p12", "-certpbe AES-128-CBC -keypbe AES-192-CBC (PBES2).",
         std + ["-certpbe", "AES-128-CBC", "-keypbe", "AES-192-CBC"])
    ossl("pkcs12/descert.p12", "-descert: certificates under pbeWithSHAAnd3-KeyTripleDES-CBC, "
         "key under PBES2/AES-256.", std + ["-descert"])
    ossl("pkcs12/rc2-128.p12", "Certificates under pbeWithSHAAnd128BitRC2-CBC (-legacy "
         "-certpbe PBE-SHA1-RC2-128).", std + ["-legacy", "-certpbe", "PBE-SHA1-RC2-128"],
         legacy_read=True)
    ossl("pkcs12/rc4.p12", "Certificates under pbeWithSHAAnd128BitRC4 (1.2.840.113549.1.12.1.1): "
         "not supported.", std + ["-legacy", "-certpbe", "PBE-SHA1-RC4-128"], legacy_read=True,
         error=err_p12("pbe algorithm 1.2.840.113549.1.12.1.1 is not supported"))
    ossl("pkcs12/pbes2-3des.p12", "PBES2 with DES-EDE3-CBC (1.2.840.113549.3.7) for the "
         "certificates: not supported.", std + ["-certpbe", "DES-EDE3-CBC"],
         error=err_p12("pbes2 algorithm 1.2.840.113549.3.7 is not supported"))
    ossl("pkcs12/noiter.p12", "-noiter -nomaciter: iteration counts of 1 (the MAC's DEFAULT "
         "iteration count is omitted).", std + ["-noiter", "-nomaciter"])
    ossl("pkcs12/nomac-empty-pass.p12", "-nomac with the empty password: no MacData; opens "
         "without a password.", std + ["-nomac"], password="")
    ossl("pkcs12/nomac-test-pass.p12", "-nomac, the key encrypted under \"test-pass\" (openssl "
         "leaves the certificates unencrypted without a MAC): with that password it fails (no "
         "MAC); with none, the key does not decrypt under the empty password (bad padding).",
         std + ["-nomac"], error=err_p12("no MAC in data"),
         without_password=err_p12("decryption error, incorrect padding"),
         retry_until=lambda b: not p12.padding_ok(b, ""))
    ossl("pkcs12/nomac-noenc.p12", "-nomac -keypbe NONE -certpbe NONE: nothing encrypted, no MAC; "
         "opens without a password.", std + ["-nomac", "-keypbe", "NONE", "-certpbe", "NONE"],
         password="")
    ossl("pkcs12/empty-pass.p12", "-passout pass: (the empty password): opens without asking.",
         std, password="")
    ossl("pkcs12/umlaut-pass.p12", f"Password \"{UMLAUT}\" (non-ASCII; BMPString for the MAC, "
         "UTF-8 for PBKDF2).", std, password=UMLAUT)
    ossl("pkcs12/leaf-only.p12", "Key and leaf, no other certificates.",
         ["-inkey", key_pem, "-in", leaf_pem], certs=[leaf])
    ossl("pkcs12/nokeys.p12", "-nokeys: the three certificates, no key, and no trusted-certificate "
         "attribute: not a trust store either.", ["-nokeys", "-in", bundle_pem],
         error=err_p12("private key missing"), check=False)
    assert p12_cert_order(reg.path("pkcs12/nokeys.p12"), PASS) == full

    e = ec["P-256"]
    ossl("pkcs12/ec-p256.p12", "P-256 leaf key, leaf and root (ec/p256-*).",
         ["-inkey", _w(reg, "p12-ec.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(e["leaf_key"]))),
          "-in", _w(reg, "p12-ec.pem", xb.cert_pem(e["leaf"].cert)),
          "-certfile", _w(reg, "p12-ecroot.pem", xb.cert_pem(e["root"].cert))],
         certs=[e["leaf"].cert, e["root"].cert], keys=(e["leaf_key"],))
    ossl("pkcs12/ed25519.p12", "Ed25519 leaf key, leaf and root (ed25519/ed25519-leaf*).",
         ["-inkey", _w(reg, "p12-ed.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(ed["leaf_key"]))),
          "-in", _w(reg, "p12-ed.pem", xb.cert_pem(ed["leaf"].cert)),
          "-certfile", _w(reg, "p12-edroot.pem", xb.cert_pem(ed["root"].cert))],
         certs=[ed["leaf"].cert, ed["root"].cert], keys=(ed["leaf_key"],))
    ossl("pkcs12/x25519.p12", "X25519 key with its certificate (ed25519/x25519-leaf.pem): the "
         "key type is refused.",
         ["-inkey", _w(reg, "p12-x.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(ed["x25519_key"]))),
          "-in", _w(reg, "p12-x.pem", xb.cert_pem(ed["x25519_cert"]))],
         certs=[ed["x25519_cert"]], error_prefix=ERR_UNSUPPORTED_KEY)

    # Variants of default.p12.
    data = open(d, "rb").read()
    reg.file("pkcs12/trailing-zero.p12", data + b"\x00\x00", "default.p12 followed by two zero "
             "bytes: recognised as PKCS#12, then refused.", password=PASS,
             error=err_p12("trailing data found"), without_password=err_p12("trailing data found"))
    reg.file("pkcs12/trailing-byte.p12", data + b"\x01", "default.p12 followed by one 0x01 "
             "byte: not recognised.", password=PASS, error=ERR_UNRECOGNIZED,
             without_password=ERR_UNRECOGNIZED)
    reg.file("pkcs12/indefinite-length.p12", der.to_indefinite(data), "default.p12 with its "
             "outer SEQUENCE re-encoded with an indefinite length (BER): not recognised.",
             password=PASS, error=ERR_UNRECOGNIZED, without_password=ERR_UNRECOGNIZED)
    b64 = base64.encodebytes(data).decode()  # 76-column lines
    reg.file("pkcs12/default-base64.p12", b64, "Bare Base64 of default.p12 (76-column lines): "
             "read as PKCS#12 with the password, without the Base64 note.", certs=full, keys=[lk],
             fmt="PKCS#12", password=PASS, without_password=ERR_PASSWORD_REQUIRED)
    tampered = bytearray(data)
    tampered[-40] ^= 0x01  # inside the MAC digest (the salt and count follow it)
    mac_digest = der.content(der.children(der.children(der.children(data)[2])[0])[1])
    assert bytes(tampered).find(mac_digest) == -1
    reg.file("pkcs12/corrupt-mac.p12", bytes(tampered), "default.p12 with one bit of the MAC "
             "digest flipped: every non-empty password is incorrect, the empty one asks for a "
             "password.", password=PASS, error=ERR_PASSWORD_INCORRECT,
             without_password=ERR_PASSWORD_REQUIRED)
    signed = data.replace(der.oid(p12.OID_DATA), der.oid(p12.OID_SIGNED_DATA), 1)
    reg.file("pkcs12/signed-authsafe.p12", signed, "default.p12 with the outer content type "
             "changed to signedData (a public-key-integrity PFX): not recognised.",
             password=PASS, error=ERR_UNRECOGNIZED, without_password=ERR_UNRECOGNIZED)
    v2 = der.seq(der.integer(2), *der.children(data)[1:])
    reg.file("pkcs12/version-2.p12", v2, "default.p12 with version 2 instead of 3: not "
             "recognised.", password=PASS, error=ERR_UNRECOGNIZED,
             without_password=ERR_UNRECOGNIZED)
    shutil.copy(d, reg.path("pkcs12/default.pfx"))
    reg.file("pkcs12/default.pfx", None, "default.p12 under a .pfx name.", certs=full, keys=[lk],
             fmt="PKCS#12", password=PASS, without_password=ERR_PASSWORD_REQUIRED)

    # Hand-assembled files.
    kid = hashlib.sha1(leaf).digest()
    lkid = [p12.local_key_id(kid)]
    aes = p12.Pbes2()  # PBKDF2-HMAC-SHA-256 and AES-256-CBC, 2048 iterations
    lk_der = xb.pkcs8_der(lk)

    def shrouded(pkcs8, attrs=None, scheme=aes):
        return p12.shrouded_key_bag(pkcs8, PASS, scheme, attrs)

    def encrypted(*bags, scheme=aes):
        return p12.encrypted_item(p12.safe_contents(*bags), PASS, scheme)

    def plain(*bags):
        return p12.data_item(p12.safe_contents(*bags))

    def std_items(certs=full, key_bags=None):
        bags = [p12.cert_bag(certs[0], lkid)]
        bags += [p12.cert_bag(c, []) for c in certs[1:]]
        if key_bags is None:
            key_bags = [shrouded(lk_der, lkid)]
        return [encrypted(*bags), plain(*key_bags)]

    def asm(rel, desc, items, mac="sha256", mac_args=None, password=PASS, certs=full, keys=(lk,),
            **kw):
        blob = p12.pfx(items, password, mac, **(mac_args or {}))
        if password and mac is not None:
            kw.setdefault("without_password", ERR_PASSWORD_REQUIRED)
        fmt = None if kw.get("error") or kw.get("error_prefix") else "PKCS#12"
        reg.file(rel, blob, desc, certs=certs if fmt else [], keys=keys if fmt else [], fmt=fmt,
                 password=password, **kw)
        return blob

    blob = asm("pkcs12/assembled.p12", "Hand-assembled like the conversion output: certificates "
               "in a PBES2/AES-256 encryptedData, the key in a shrouded bag in a data item, "
               "HMAC-SHA-256 MAC with 2048 iterations.", std_items())
    other = xb.gen_rsa()
    od = xb.pkcs8_der(other)
    asm("pkcs12/two-keys.p12", "Leaf, intermediate, root and two shrouded key bags (the leaf key "
        "and an unrelated RSA key).",
        std_items(key_bags=[shrouded(lk_der, lkid), shrouded(od, [])]),
        error=err_p12("expected exactly one key bag"))
    asm("pkcs12/key-and-keybag.p12", "A shrouded key bag and a plain key bag of the same key.",
        std_items(key_bags=[shrouded(lk_der, []), p12.key_bag(lk_der, [])]),
        error=err_p12("expected exactly one key bag"))
    asm("pkcs12/three-items.p12", "Three authenticated-safe items (certificates, key, and an "
        "empty data item).", std_items() + [plain()],
        error=err_p12("expected between 1 and 2 items in the authenticated safe, but this file has 3"))
    asm("pkcs12/one-item.p12", "Certificates and key bag together in one data item (no "
        "encryptedData; the key bag is shrouded).",
        [plain(p12.cert_bag(leaf, lkid), p12.cert_bag(inter, []), shrouded(lk_der, lkid))],
        certs=[leaf, inter])
    asm("pkcs12/key-first-then-certs.p12", "Key item before the certificate item, plain keyBag.",
        [plain(p12.key_bag(lk_der, [])), encrypted(p12.cert_bag(leaf, []))], certs=[leaf])
    asm("pkcs12/root-first.p12", "Certificate bags root, intermediate, leaf: the first bag (the "
        "root) is the returned certificate.", std_items(certs=[root, inter, leaf]),
        certs=[root, inter, leaf])
    asm("pkcs12/no-cert.p12", "Only a key bag.", [plain(shrouded(lk_der, []))],
        error=err_p12("certificate missing"))
    asm("pkcs12/extra-bag.p12", "An extra secret bag (1.2.840.113549.1.12.10.1.5) among the "
        "certificates: passed over.",
        [encrypted(p12.cert_bag(leaf, []),
                   p12.safe_bag(p12.OID_SECRET_BAG,
                                der.seq(der.oid("1.2.3.4"), der.explicit(0, der.octet_string(b"s"))), [])),
         plain(shrouded(lk_der, []))], certs=[leaf])
    # The legacy iterations field of MacData left at its DEFAULT.
    asm("pkcs12/pbmac1.p12", "PBMAC1 (RFC 9579): PBKDF2-HMAC-SHA-256, 2048 iterations, key length "
        "32, HMAC-SHA-256.", std_items(), mac="pbmac1", mac_args={"legacy_iterations": None})
    s512 = p12.Pbes2(key_len=16, prf="sha512")
    asm("pkcs12/pbes2-prf-sha512.p12", "PBES2 with the PRF hmacWithSHA512 and AES-128-CBC.",
        [encrypted(*[p12.cert_bag(c, []) for c in full], scheme=s512),
         plain(shrouded(lk_der, scheme=s512))])
    asm("pkcs12/pbes2-prf-sha384.p12", "Key bag under PBES2 with the PRF hmacWithSHA384: not "
        "supported.", std_items(key_bags=[shrouded(lk_der, scheme=p12.Pbes2(prf="sha384"))]),
        error=err_p12("pbes2 prf 1.2.840.113549.2.10 is not supported"))
    for nm, pw, what in (("bmp", b"\x00\x00", "the two zero bytes of the empty BMPString"),
                         ("zero-length", b"", "a zero-length password (no terminator)")):
        z3 = p12.Pbe3Des(bmp=pw)
        bags = [p12.cert_bag(leaf, lkid), p12.cert_bag(inter, [])]
        asm(f"pkcs12/empty-pass-{nm}.p12", f"MAC and 3DES encryption computed with {what}: opens "
            "without asking for a password.",
            [p12.encrypted_item(p12.safe_contents(*bags), "", z3),
             plain(p12.shrouded_key_bag(lk_der, "", z3, lkid))],
            mac="sha1", mac_args={"bmp": pw}, password="", certs=[leaf, inter])
    mroot, mk = sig["certs"]["ml-dsa-44"]
    asm("pkcs12/ml-dsa-44.p12", "ML-DSA-44 key and its self-signed certificate "
        "(sigalgs/ml-dsa-44-root.pem): the key type is refused.",
        [encrypted(p12.cert_bag(mroot.cert, [])), plain(shrouded(xb.pkcs8_der(mk)))],
        error_prefix=ERR_UNSUPPORTED_KEY)
    trust = [p12.cert_bag(root, [p12.friendly_name("root"), p12.trusted_attr()]),
             p12.cert_bag(inter, [p12.friendly_name("intermediate"), p12.trusted_attr()])]
    asm("pkcs12/truststore-assembled.p12", "Trust store: one encryptedData item with two "
        "certificate bags (root, intermediate) that carry the trusted-certificate attribute "
        "2.16.840.1.113894.746875.1.1.", [encrypted(*trust)],
        certs=[root, inter], keys=(), notes=[NOTE_CERTS_ONLY])
    asm("pkcs12/truststore-one-unmarked.p12", "Like truststore-assembled.p12, but the "
        "intermediate's bag lacks the trusted attribute: fails with the chain decoding's message.",
        [encrypted(trust[0], p12.cert_bag(inter, []))],
        error=err_p12("private key missing"))
    asm("pkcs12/truststore-two-items.p12", "Trusted certificate bags split over two items: the "
        "trust-store decoding wants exactly one.",
        [encrypted(trust[0]), encrypted(trust[1])],
        error=err_p12("private key missing"))

    # Java keytool.
    ts = reg.path("pkcs12/truststore-keytool.p12")
    for alias, c in (("olvanta-root", root), ("olvanta-intermediate", inter)):
        run(["keytool", "-importcert", "-noprompt", "-alias", alias, "-file",
             _w(reg, f"kt-{alias}.pem", xb.cert_pem(c)), "-keystore", ts, "-storetype", "PKCS12",
             "-storepass", PASS])
    order = p12_cert_order(ts, PASS)
    assert sorted(order) == sorted([root, inter]) and authsafe_items(open(ts, "rb").read()) == 1
    reg.file("pkcs12/truststore-keytool.p12", None, "keytool -importcert trust store "
             "(-storetype PKCS12): root and intermediate as trusted-certificate entries, bags "
             "marked with 2.16.840.1.113894.746875.1.1; one authenticated-safe item.",
             certs=order, fmt="PKCS#12", password=PASS, notes=[NOTE_CERTS_ONLY],
             without_password=ERR_PASSWORD_REQUIRED)
    ks = reg.path("pkcs12/keystore-keytool.p12")
    run(["keytool", "-importkeystore", "-noprompt", "-srckeystore", d, "-srcstoretype", "PKCS12",
         "-srcstorepass", PASS, "-destkeystore", ks, "-deststoretype", "PKCS12",
         "-deststorepass", PASS])
    assert p12_cert_order(ks, PASS) == full
    reg.file("pkcs12/keystore-keytool.p12", None, "keytool -importkeystore of default.p12: one "
             "private-key entry with its chain, written by Java.", certs=full, keys=[lk],
             fmt="PKCS#12", password=PASS, without_password=ERR_PASSWORD_REQUIRED)


# --- pkcs7/ --------------------------------------------------------------------


def p7_certs(path, inform="DER"):
    text = run(["openssl", "pkcs7", "-in", path, "-inform", inform, "-print_certs"]).decode()
    return pem_certs(text)


def olvanta_p7(certs) -> bytes:
    """Certificates-only SignedData in the exact layout the conversion writes."""
    sd = der.seq(der.integer(1), der.set_of(), der.seq(der.oid("1.2.840.113549.1.7.1")),
                 der.tlv(0xA0, b"".join(certs)), der.set_of())
    return der.seq(der.oid("1.2.840.113549.1.7.2"), der.explicit(0, sd))


def gen_pkcs7(reg, ch):
    leaf, inter, root = ch["leaf"].cert, ch["inter"].cert, ch["root"].cert
    lf = _w(reg, "p7-lir.pem", "".join(xb.cert_pem(c) for c in (leaf, inter, root)))
    rf = _w(reg, "p7-ril.pem", "".join(xb.cert_pem(c) for c in (root, inter, leaf)))
    one = _w(reg, "p7-l.pem", xb.cert_pem(leaf))

    def c2p(rel, desc, args, certs, pem=False, **kw):
        out = reg.path(rel)
        run(["openssl", "crl2pkcs7", *args, "-outform", "PEM" if pem else "DER", "-out", out])
        if certs:
            assert p7_certs(out, "PEM" if pem else "DER") == certs, rel
        fmt = None if kw.get("error") or kw.get("error_prefix") else ("PEM" if pem else "PKCS#7")
        reg.file(rel, None, desc, certs=certs, fmt=fmt, **kw)
        return out

    p = c2p("pkcs7/chain.p7b", "openssl crl2pkcs7 -nocrl -certfile: leaf, intermediate, root "
            "(DER).", ["-nocrl", "-certfile", lf], [leaf, inter, root])
    shutil.copy(p, reg.path("pkcs7/chain.p7c"))
    reg.file("pkcs7/chain.p7c", None, "chain.p7b under a .p7c name.", certs=[leaf, inter, root],
             fmt="PKCS#7")
    c2p("pkcs7/chain-pem.p7b", "The same as a PEM \"PKCS7\" block.", ["-nocrl", "-certfile", lf],
        [leaf, inter, root], pem=True)
    c2p("pkcs7/chain-root-first.p7b", "Root, intermediate, leaf (DER): no bundle-order finding "
        "for PKCS#7.", ["-nocrl", "-certfile", rf], [root, inter, leaf])
    c2p("pkcs7/single.p7b", "Only the leaf.", ["-nocrl", "-certfile", one], [leaf])

    # A CRL from the intermediate (openssl ca), revoking one certificate it issued.
    ca = OpenSSLCA(reg, "chain-intermediate", ch["inter"])
    revoked = ca.sign("/C=US/O=Olvanta Test/CN=revoked.example.test", xb.gen_ec(), 0x2A01)
    crl = ca.revoke_and_crl(revoked)
    reg.pem_certs("pkcs7/revoked-leaf.pem", [revoked], "Leaf issued by chain/intermediate.pem "
                  "through openssl ca and listed in the CRL (revocation is not checked).")
    crl_pem = xb.pem("X509 CRL", crl)
    cp = _w(reg, "p7.crl", crl_pem)
    reg.file("pkcs7/intermediate-crl.pem", crl_pem, "The CRL (lastUpdate 2026-01-01, nextUpdate "
             "2026-02-01) as PEM \"X509 CRL\": an ignored block type.",
             error=note_ignored("X509 CRL"))
    reg.file("pkcs7/intermediate-crl.der", crl, "The CRL as DER: unrecognised content.",
             error=ERR_UNRECOGNIZED)
    c2p("pkcs7/with-crl.p7b", "Leaf, intermediate, root and the CRL (DER): certificates only are "
        "read.", ["-in", cp, "-certfile", lf], [leaf, inter, root])
    c2p("pkcs7/with-crl-pem.p7b", "The same as PEM.", ["-in", cp, "-certfile", lf],
        [leaf, inter, root], pem=True)
    c2p("pkcs7/crl-only.p7b", "SignedData with the CRL and no certificates field (DER): not "
        "PKCS#7 for the DER reader, so unrecognised content.", ["-in", cp], [],
        error=ERR_UNRECOGNIZED)
    c2p("pkcs7/crl-only-pem.p7b", "The same as a PEM \"PKCS7\" block.", ["-in", cp], [], pem=True,
        error=ERR_PEM_PKCS7 + ERR_NO_P7_CERTS)

    chain = open(p, "rb").read()
    b = base64.b64encode(chain).decode()
    reg.file("pkcs7/chain-pem-relabelled.pem",
             "-----BEGIN CERTIFICATE CHAIN-----\n" + "\n".join(b[i:i + 64] for i in range(0, len(b), 64))
             + "\n-----END CERTIFICATE CHAIN-----\n",
             "chain.p7b as a PEM block labelled \"CERTIFICATE CHAIN\".", certs=[leaf, inter, root],
             fmt="PEM")
    reg.file("pkcs7/chain-base64.p7b", base64.encodebytes(chain).decode(), "Bare Base64 of "
             "chain.p7b: format PKCS#7 with the Base64 note.", certs=[leaf, inter, root],
             fmt="PKCS#7", notes=[NOTE_BASE64])
    reg.file("pkcs7/chain-trailing.p7b", chain + b"\x00trailing", "chain.p7b followed by other "
             "bytes, which the PKCS#7 reader ignores.", certs=[leaf, inter, root], fmt="PKCS#7")
    reg.file("pkcs7/olvanta-layout.p7b", olvanta_p7([leaf, inter, root]), "Leaf, intermediate, "
             "root in the exact layout of the conversion output (version 1, empty "
             "digestAlgorithms, data content type, certificates, empty signerInfos, no crls).",
             certs=[leaf, inter, root], fmt="PKCS#7")
    empty = olvanta_p7([])
    reg.file("pkcs7/empty-certificates.p7b", empty, "SignedData with an empty [0] certificates "
             "field: unrecognised content.", error=ERR_UNRECOGNIZED)
    reg.file("pkcs7/empty-certificates-pem.p7b", xb.pem("PKCS7", empty), "The same as PEM.",
             error=ERR_PEM_PKCS7 + ERR_NO_P7_CERTS)
    data_ci = der.seq(der.oid("1.2.840.113549.1.7.1"), der.explicit(0, der.octet_string(b"hello")))
    reg.file("pkcs7/data-content.pem", xb.pem("PKCS7", data_ci), "A \"PKCS7\" block holding a "
             "ContentInfo of type data.", error=ERR_PEM_PKCS7 + "not PKCS#7 SignedData")
    reg.file("pkcs7/data-content.p7b", data_ci, "The same as DER: unrecognised.",
             error=ERR_UNRECOGNIZED)

    # CMS signed messages.
    msg = _w(reg, "p7-msg.txt", "Olvanta test message\n")
    key = _w(reg, "p7-leaf.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(ch["leaf_key"])))
    icert = _w(reg, "p7-int.pem", xb.cert_pem(inter))
    base = ["openssl", "cms", "-sign", "-in", msg, "-signer", one, "-inkey", key, "-certfile",
            icert, "-md", "sha256", "-nodetach", "-binary"]
    out = reg.path("pkcs7/signed-data.p7b")
    run(base + ["-outform", "DER", "-out", out])
    certs = p7_certs(out)
    assert sorted(certs) == sorted([leaf, inter])
    reg.file("pkcs7/signed-data.p7b", None, "openssl cms -sign output (DER): SignedData with "
             "encapsulated content, a signer and the certificates leaf and intermediate, "
             "which CMS writes as a DER SET OF, sorted by encoding (the intermediate first).", certs=certs, fmt="PKCS#7")
    out = reg.path("pkcs7/signed-data-ber.p7b")
    run(base + ["-stream", "-outform", "DER", "-out", out])
    assert open(out, "rb").read()[:2] == b"\x30\x80"
    reg.file("pkcs7/signed-data-ber.p7b", None, "openssl cms -sign -stream: indefinite-length "
             "BER, so not DER: unrecognised content.", error=ERR_UNRECOGNIZED)
    out = reg.path("pkcs7/signed-data-cms.pem")
    run(base + ["-outform", "PEM", "-out", out])
    assert "BEGIN CMS" in open(out).read()
    reg.file("pkcs7/signed-data-cms.pem", None, "The same signed message as PEM, which openssl "
             "labels \"CMS\": an ignored block type.", error=note_ignored("CMS"))
    return dict(crl=crl)


# --- pem/ -----------------------------------------------------------------------


def gen_pem(reg, ch, ec, names):
    leaf, inter, root, lk = ch["leaf"].cert, ch["inter"].cert, ch["root"].cert, ch["leaf_key"]
    L, I, R = (xb.cert_pem(c) for c in (leaf, inter, root))
    key_pem = xb.pem("PRIVATE KEY", xb.pkcs8_der(lk))
    kp = _w(reg, "pem-leaf.key", key_pem)
    lp = _w(reg, "pem-leaf.pem", L)

    enc8 = run(["openssl", "pkcs8", "-topk8", "-in", kp, "-v2", "aes-256-cbc", "-passout",
                f"pass:{PASS}"]).decode()
    legacy = run(["openssl", "rsa", "-in", kp, "-aes128", "-traditional", "-passout",
                  f"pass:{PASS}"]).decode()
    assert "Proc-Type: 4,ENCRYPTED" in legacy and "DEK-Info: AES-128-CBC" in legacy
    ecleg = run(["openssl", "ec", "-in", ec["P-256"]["key_path"], "-aes256", "-passout",
                 f"pass:{PASS}"]).decode()
    assert "Proc-Type" in ecleg
    pub = run(["openssl", "pkey", "-in", kp, "-pubout"]).decode()
    csr1 = run(["openssl", "req", "-new", "-key", kp, "-subj", "/CN=request-one.example.test"]).decode()
    csr2 = run(["openssl", "req", "-new", "-key", kp, "-subj", "/CN=request-two.example.test"]).decode()
    trusted = run(["openssl", "x509", "-in", lp, "-trustout", "-addtrust", "serverAuth",
                   "-addreject", "emailProtection", "-setalias", "Olvanta Test Leaf"]).decode()
    assert "BEGIN TRUSTED CERTIFICATE" in trusted

    f = reg.file
    f("pem/encrypted-pkcs8.key", enc8, "Encrypted PKCS#8 (\"ENCRYPTED PRIVATE KEY\", PBES2 "
      "AES-256-CBC, password test-pass) of the chain leaf key, alone.", error=NOTE_PKCS8,
      password=PASS)
    f("pem/legacy-encrypted.key", legacy, "Legacy encrypted \"RSA PRIVATE KEY\" (Proc-Type and "
      "DEK-Info AES-128-CBC headers, password test-pass), alone.", error=NOTE_LEGACY, password=PASS)
    f("pem/legacy-encrypted-ec.key", ecleg, "Legacy encrypted \"EC PRIVATE KEY\" (openssl ec "
      "-aes256) after its \"EC PARAMETERS\", password test-pass.", error=NOTE_LEGACY, password=PASS)
    f("pem/cert-and-legacy-key.pem", L + legacy, "Leaf and the legacy encrypted key: the "
      "certificate and the legacy note.", certs=[leaf], fmt="PEM", notes=[NOTE_LEGACY])
    f("pem/cert-and-encrypted-pkcs8.pem", L + enc8, "Leaf and the encrypted PKCS#8 key.",
      certs=[leaf], fmt="PEM", notes=[NOTE_PKCS8])
    f("pem/two-encrypted-keys.pem", enc8 + enc8, "Two encrypted PKCS#8 blocks: two equal notes, "
      "joined by one space as the error.", error=NOTE_PKCS8 + " " + NOTE_PKCS8)
    f("pem/legacy-then-pkcs8-encrypted.pem", legacy + enc8 + L, "Legacy key, encrypted PKCS#8, "
      "then the leaf: notes in block order.", certs=[leaf], fmt="PEM",
      notes=[NOTE_LEGACY, NOTE_PKCS8])
    f("pem/trusted-certificate.pem", trusted, "openssl x509 -trustout (TRUSTED CERTIFICATE with "
      "trust settings after the certificate): the leaf without its trust data.", certs=[leaf],
      fmt="PEM")
    f("pem/public-key-only.pem", pub, "Only a \"PUBLIC KEY\" block.", error=note_ignored("PUBLIC KEY"))
    f("pem/two-csr-and-cert.pem", csr1 + csr2 + L, "Two \"CERTIFICATE REQUEST\" blocks and the "
      "leaf: the certificate and one ignored-type note.", certs=[leaf], fmt="PEM",
      notes=[note_ignored("CERTIFICATE REQUEST")])
    f("pem/public-key-and-encrypted-key.pem", pub + enc8, "\"PUBLIC KEY\" then \"ENCRYPTED "
      "PRIVATE KEY\": the error is the encrypted-key note, a space, the ignored-type note.",
      error=NOTE_PKCS8 + " " + note_ignored("PUBLIC KEY"))
    f("pem/unknown-labels.pem", xb.pem("FOO", b"foo") + L + xb.pem("BAR", b"bar") + xb.pem("FOO", b"2"),
      "Blocks FOO, CERTIFICATE, BAR, FOO: one note per label (FOO then BAR, by first "
      "occurrence).", certs=[leaf], fmt="PEM", notes=[note_ignored("FOO"), note_ignored("BAR")])
    weird = 'WEIRD "Q" \\ LABEL'
    f("pem/weird-label.pem", L + xb.pem(weird, b"x"), "The leaf and a block labelled "
      f"{weird} (a quotation mark and a backslash in the label, printed with escapes).",
      certs=[leaf], fmt="PEM", notes=[note_ignored(weird)])
    f("pem/x509-certificate-label.pem", xb.pem("X509 CERTIFICATE", leaf), "The leaf under the "
      "label \"X509 CERTIFICATE\".", certs=[leaf], fmt="PEM")
    f("pem/not-a-certificate.pem", xb.pem("CERTIFICATE", xb.pkcs8_der(lk)), "A \"CERTIFICATE\" "
      "block whose content is a PKCS#8 key.", error_prefix=ERR_PEM_CERT)
    f("pem/valid-and-bad-certificate.pem", L + xb.pem("CERTIFICATE", b"\x30\x03\x02\x01\x01") + I,
      "Leaf, a CERTIFICATE block holding SEQUENCE { INTEGER 1 }, intermediate: the whole file "
      "fails.", error_prefix=ERR_PEM_CERT)
    f("pem/cert-with-trailing-data.pem", xb.pem("CERTIFICATE", leaf + b"\x00"), "A CERTIFICATE "
      "block holding the leaf DER followed by a zero byte: not exactly one certificate.",
      error_prefix=ERR_PEM_CERT)
    f("pem/crlf.pem", (L + I + key_pem).replace("\n", "\r\n"), "Leaf, intermediate and key with "
      "CR LF line ends.", certs=[leaf, inter], keys=[lk], fmt="PEM")
    f("pem/bom.pem", b"\xef\xbb\xbf" + (L + I).encode(), "UTF-8 byte-order mark directly before "
      "the first BEGIN line: the leaf block is not found, the intermediate is.", certs=[inter],
      fmt="PEM")
    f("pem/bom-single.pem", b"\xef\xbb\xbf" + L.encode(), "BOM before the only block.",
      error=ERR_NO_PEM)
    f("pem/begin-mid-line.pem", "Certificate follows: " + L, "\"-----BEGIN \" only in the "
      "middle of a line.", error=ERR_NO_PEM)
    f("pem/text-around.pem", "Subject: leaf\n\n" + L + "\nsome text between\n" + I + "trailing\n",
      "Free text before, between and after two blocks.", certs=[leaf, inter], fmt="PEM")
    hdr = L.replace("-----\n", "-----\nComment: made by the fixture generator\n", 1)
    f("pem/cert-with-header.pem", hdr, "A CERTIFICATE block with an RFC 1421 header line.",
      certs=[leaf], fmt="PEM")
    f("pem/end-trailing-whitespace.pem", L.replace("-----END CERTIFICATE-----",
                                                   "-----END CERTIFICATE----- \t"),
      "END line followed by a space and a tab.", certs=[leaf], fmt="PEM")
    f("pem/missing-end.pem", L.split("-----END")[0] + key_pem, "A CERTIFICATE block without its "
      "END line, then the key block: only the key.", keys=[lk], fmt="PEM")
    bad = L.replace(L.splitlines()[3], "*" + L.splitlines()[3][1:], 1)
    f("pem/bad-base64-then-cert.pem", bad + I, "A CERTIFICATE block with a '*' in its Base64 "
      "(skipped), then the intermediate.", certs=[inter], fmt="PEM")
    pt = key_pem.replace("-----\n", "-----\nProc-Type: 4,ENCRYPTED\n\n", 1)
    f("pem/pkcs8-with-proc-type.pem", L + pt, "Leaf and an unencrypted PKCS#8 key block "
      "carrying a Proc-Type header: the key is not decoded, the legacy note is added.",
      certs=[leaf], fmt="PEM", notes=[NOTE_LEGACY])
    f("pem/ec-parameters-only.pem", run(["openssl", "ecparam", "-name", "prime256v1"]).decode(),
      "Only an \"EC PARAMETERS\" block: skipped without a note.", error=ERR_NO_PEM)
    f("pem/empty.pem", b"", "Zero bytes.", error=ERR_EMPTY)
    f("pem/whitespace.pem", "  \n\t\r\n", "Only white space.", error=ERR_UNRECOGNIZED)
    f("pem/garbage.cer", "This is not a certificate, just some text.\n", "Plain text.",
      error=ERR_UNRECOGNIZED)
    f("pem/der-with-begin.der", names["der_begin"], "A DER certificate whose CN is "
      "\"-----BEGIN CERTIFICATE-----\": read as PEM only, which finds no block.", error=ERR_NO_PEM)

    # Bare Base64 of a DER certificate.
    cert = next(c for c in (leaf, inter, root) if len(c) % 3)
    s = base64.b64encode(cert).decode()
    assert "+" in s and "/" in s and s.endswith("=")
    wrap = lambda w, eol: eol.join(s[i:i + w] for i in range(0, len(s), w)) + eol  # noqa: E731
    which = {leaf: "leaf", inter: "intermediate", root: "root"}[cert]
    b64 = dict(certs=[cert], fmt="DER", notes=[NOTE_BASE64])
    f("pem/base64-64-crlf.cer", wrap(64, "\r\n"), f"Bare Base64 of the chain {which} (DER), "
      "64 columns, CR LF.", **b64)
    f("pem/base64-76-crlf.cer", wrap(76, "\r\n"), "The same, 76 columns, CR LF.", **b64)
    f("pem/base64-64-lf.cer", wrap(64, "\n"), "The same, 64 columns, LF.", **b64)
    f("pem/base64-one-line.cer", s, "The same on one line without a line end.", **b64)
    f("pem/base64-urlsafe.cer", wrap(64, "\n").replace("+", "-").replace("/", "_"),
      "The same in the URL-safe alphabet: unrecognised.", error=ERR_UNRECOGNIZED)
    f("pem/base64-nopad.cer", wrap(64, "\n").rstrip("\n").rstrip("=") + "\n",
      "The same with its \"=\" padding removed: unrecognised.", error=ERR_UNRECOGNIZED)
    f("pem/base64-short.cer", s[:60] + "\n", "The first 60 Base64 characters only (fewer than "
      "64): unrecognised.", error=ERR_UNRECOGNIZED)
    f("pem/base64-two-certs.cer", base64.encodebytes(leaf + inter).decode(), "Bare Base64 of the "
      "DER leaf and intermediate back to back.", certs=[leaf, inter], fmt="DER", notes=[NOTE_BASE64])
    f("pem/base64-key.key", base64.encodebytes(xb.pkcs8_der(lk)).decode(), "Bare Base64 of the "
      "PKCS#8 DER leaf key: one key, format DER, with the Base64 note.", keys=[lk], fmt="DER",
      notes=[NOTE_BASE64])
