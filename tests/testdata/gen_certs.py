"""Certificate fixtures: chain/, ec/, ed25519/, sigalgs/, names/, validity/,
weak/, chains-complex/ and ext/.

Each gen_* function writes one folder through the Registry and returns the
material that later folders (pkcs12/, pkcs7/, pem/) reuse.
"""

import datetime
import os

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import dsa, ed448, mldsa, x448, x25519

import der
import x509build as xb
from fixtures import (
    ERR_KEY_ENCODING,
    ERR_PEM_CERT,
    ERR_PEM_KEY,
    ERR_UNRECOGNIZED,
    ERR_UNSUPPORTED_KEY,
    note_ignored,
    run,
)
from x509build import TEST_NOW, VALID_FROM, VALID_TO, T

DAY = datetime.timedelta(days=1)
HOUR = datetime.timedelta(hours=1)
SECOND = datetime.timedelta(seconds=1)


def N(cn, o="Olvanta Test", c="US", ou=None):
    rdns = [("C", c)] if c else []
    if o is not None:
        rdns.append(("O", o))
    if ou is not None:
        rdns.append(("OU", ou))
    if cn is not None:
        rdns.append(("CN", cn))
    return xb.name(*rdns)


def pkcs1_pem(key) -> str:
    return xb.pem("RSA PRIVATE KEY", xb.traditional_der(key))


# --- chain/ -----------------------------------------------------------------


def gen_chain(reg):
    root_key, int_key, leaf_key = xb.gen_rsa(), xb.gen_rsa(), xb.gen_rsa()
    root = xb.make_root(N("Olvanta Test Root CA"), root_key, serial=0x1000)
    inter = xb.make_ca(N("Olvanta Test Intermediate CA"), int_key, root, serial=0x2000, pathlen=0)
    leaf_exts = [
        xb.basic_constraints(False),
        xb.key_usage("digitalSignature", "keyEncipherment"),
        # The unknown purpose comes first on purpose: readers list it last.
        xb.ext_key_usage("1.3.6.1.4.1.55555.1", "serverAuth", "clientAuth"),
        xb.subject_alt_name(
            ("dns", "www.example.test"),
            ("dns", "example.test"),
            ("dns", "*.example.test"),
            ("ip", "192.0.2.10"),
            ("ip", "2001:db8:0:0:1:0:0:1"),
            ("ip", "::ffff:192.0.2.1"),
            ("ip", "2001:0:0:1:0:0:0:1"),
            ("ip", "2001:db8:0:1:1:1:1:1"),
            ("email", "admin@example.test"),
            ("uri", "HTTPS://www.example.test/Index.html"),
        ),
        xb.subject_key_id(xb.key_identifier(xb.spki_der(leaf_key.public_key()))),
        xb.authority_key_id(inter.ski),
    ]
    # 0xC0FFEE12 has its top bit set, so DER writes a leading zero byte.
    leaf = xb.make_leaf(N("www.example.test", ou="Web"), leaf_key, inter, serial=0xC0FFEE12,
                        extensions=leaf_exts)
    r, i, l = root.cert, inter.cert, leaf.cert

    reg.pem_certs("chain/root.pem", [r], "Root CA, self-signed, RSA 2048, SHA256-RSA.")
    reg.pem_certs("chain/intermediate.pem", [i], "Intermediate CA (pathlen 0) signed by the root.")
    reg.pem_certs("chain/leaf.pem", [l], "End-entity certificate signed by the intermediate; "
                  "SAN with DNS, IPv4, IPv6, IPv4-mapped IPv6, e-mail and an upper-case-scheme URI; "
                  "EKU with an unknown OID before serverAuth and clientAuth.")
    reg.file("chain/leaf.crt", xb.cert_pem(l), "The leaf as PEM under a .crt name.", certs=[l],
             fmt="PEM")
    reg.der_cert("chain/root.der", r, "Root, DER.")
    reg.der_cert("chain/intermediate.der", i, "Intermediate, DER.")
    reg.der_cert("chain/leaf.der", l, "Leaf, DER.")
    reg.der_cert("chain/leaf.cer", l, "Leaf, DER under a .cer name.")
    reg.pem_certs("chain/bundle-leaf-first.pem", [l, i, r], "Leaf, intermediate, root: in order.")
    reg.pem_certs("chain/bundle-root-first.pem", [r, i, l], "Root, intermediate, leaf: "
                  "gets the bundle-order finding.")
    reg.pem_certs("chain/bundle-shuffled.pem", [i, l, r], "Intermediate, leaf, root: "
                  "gets the bundle-order finding.")
    reg.pem_certs("chain/leaf-intermediate.pem", [l, i], "Leaf and intermediate, no root: "
                  "chain root-not-provided.")
    reg.pem_certs("chain/leaf-root.pem", [l, r], "Leaf and root without the intermediate: "
                  "bundle-order finding, leaf chain issuer-missing.")
    reg.pem_certs("chain/leaf-twice.pem", [l, l], "The leaf twice in a row: bundle-order finding, "
                  "one pooled certificate.")
    reg.pem_certs("chain/root-twice.pem", [r, r], "The self-signed root twice: no bundle-order "
                  "finding.")
    reg.file("chain/two-certs.der", l + i, "DER leaf followed directly by the DER intermediate.",
             certs=[l, i], fmt="DER")
    reg.file("chain/three-certs.der", l + i + r, "DER leaf, intermediate, root back to back.",
             certs=[l, i, r], fmt="DER")
    reg.file("chain/leaf-trailing-zero.der", l + b"\x00", "DER leaf followed by one zero byte: "
             "unrecognised content.", error=ERR_UNRECOGNIZED)
    reg.file("chain/leaf-trailing-byte.der", l + b"\x01", "DER leaf followed by one 0x01 byte: "
             "unrecognised content.", error=ERR_UNRECOGNIZED)

    reg.pkcs8_pem("chain/leaf.key", leaf_key, "Leaf key, PKCS#8 PEM (\"PRIVATE KEY\").")
    reg.file("chain/leaf-pkcs1.key", pkcs1_pem(leaf_key), "Leaf key, PKCS#1 PEM "
             "(\"RSA PRIVATE KEY\").", keys=[leaf_key], fmt="PEM")
    reg.file("chain/leaf-rsa-label-pkcs8.key", xb.pem("RSA PRIVATE KEY", xb.pkcs8_der(leaf_key)),
             "Leaf key as PKCS#8 under the label \"RSA PRIVATE KEY\" (read all the same).",
             keys=[leaf_key], fmt="PEM")
    reg.file("chain/leaf-pkcs8.der", xb.pkcs8_der(leaf_key), "Leaf key, PKCS#8 DER.",
             keys=[leaf_key], fmt="DER")
    reg.file("chain/leaf-pkcs1.der", xb.traditional_der(leaf_key), "Leaf key, PKCS#1 DER.",
             keys=[leaf_key], fmt="DER")
    reg.pkcs8_pem("chain/intermediate.key", int_key, "Intermediate key, PKCS#8 PEM.")
    reg.pkcs8_pem("chain/root.key", root_key, "Root key, PKCS#8 PEM.")
    reg.pem_certs("chain/chain-key.pem", [l, i, r], "Leaf, intermediate, root, then the leaf "
                  "key (PKCS#8).", keys=[leaf_key])
    reg.file("chain/key-chain.pem", pkcs1_pem(leaf_key) + "".join(xb.cert_pem(c) for c in (l, i, r)),
             "The leaf key (PKCS#1) first, then leaf, intermediate, root.",
             certs=[l, i, r], keys=[leaf_key], fmt="PEM")

    other = xb.gen_ec("P-256")
    reg.file("chain/keys-unrelated-then-leaf.pem",
             "".join(xb.pem("PRIVATE KEY", xb.pkcs8_der(k)) for k in (other, leaf_key)),
             "Two keys: an unrelated P-256 key, then the leaf key (only the second matches "
             "the leaf).", keys=[other, leaf_key], fmt="PEM")

    leaf_path = reg.tmpfile("chain-leaf.pem", xb.cert_pem(l))
    text = run(["openssl", "x509", "-in", leaf_path, "-text"]).decode()
    reg.file("chain/leaf-with-text.pem", text, "openssl x509 -text output: the text dump, then "
             "the PEM block.", certs=[l], fmt="PEM")

    return dict(root=root, inter=inter, leaf=leaf, root_key=root_key, int_key=int_key,
                leaf_key=leaf_key)


# --- ec/ ----------------------------------------------------------------------

OPENSSL_CURVE = {"P-224": "secp224r1", "P-256": "prime256v1", "P-384": "secp384r1",
                 "P-521": "secp521r1", "secp256k1": "secp256k1"}


def openssl_ec_key(reg, curve, name):
    """`openssl ecparam -genkey` output (EC PARAMETERS then EC PRIVATE KEY) and the key."""
    p = reg.tmpfile(name)
    run(["openssl", "ecparam", "-name", OPENSSL_CURVE[curve], "-genkey", "-out", p])
    text = open(p).read()
    block = text[text.index("-----BEGIN EC PRIVATE KEY-----"):]
    key = serialization.load_pem_private_key(block.encode(), None)
    return text, key, p


def gen_ec(reg):
    out = {}
    for curve in ("P-224", "P-256", "P-384", "P-521"):
        c = curve.replace("-", "").lower()
        root_key = xb.gen_ec(curve)
        root = xb.make_root(N(f"Olvanta Test {curve} Root CA"), root_key, serial=0x100)
        text, leaf_key, kpath = openssl_ec_key(reg, curve, f"{c}-leaf.key")
        leaf = xb.make_leaf(N(f"{c}.example.test"), leaf_key, root, serial=0x101,
                            dns=[f"{c}.example.test"])
        reg.pem_certs(f"ec/{c}-root.pem", [root.cert], f"Self-signed {curve} root CA "
                      f"({xb.default_sigalg(root_key)}).")
        reg.pem_certs(f"ec/{c}-leaf.pem", [leaf.cert], f"{curve} leaf signed by the {curve} root.")
        reg.pem_certs(f"ec/{c}-chain.pem", [leaf.cert, root.cert], f"{curve} leaf, then root.")
        reg.pkcs8_pem(f"ec/{c}-root.key", root_key, f"{curve} root key, PKCS#8 PEM.")
        reg.file(f"ec/{c}-leaf-ecparam.key", text, "openssl ecparam -genkey output: an "
                 "\"EC PARAMETERS\" block then the SEC 1 \"EC PRIVATE KEY\" (no note expected).",
                 keys=[leaf_key], fmt="PEM")
        sec1_pem = run(["openssl", "ec", "-in", kpath]).decode()
        reg.file(f"ec/{c}-leaf-sec1.key", sec1_pem, "SEC 1 \"EC PRIVATE KEY\" alone.",
                 keys=[leaf_key], fmt="PEM")
        reg.file(f"ec/{c}-leaf-sec1.der", run(["openssl", "ec", "-in", kpath, "-outform", "DER"]),
                 "SEC 1 ECPrivateKey, DER.", keys=[leaf_key], fmt="DER")
        reg.pkcs8_pem(f"ec/{c}-leaf-pkcs8.key", leaf_key, "PKCS#8 PEM.")
        reg.file(f"ec/{c}-leaf-pkcs8.der", xb.pkcs8_der(leaf_key), "PKCS#8 DER.",
                 keys=[leaf_key], fmt="DER")
        out[curve] = dict(root=root, leaf=leaf, leaf_key=leaf_key, key_path=kpath)

    p256 = out["P-256"]
    reg.file("ec/p256-leaf-no-public.key",
             run(["openssl", "ec", "-in", p256["key_path"], "-no_public"]).decode(),
             "SEC 1 key of the P-256 leaf without the optional publicKey field; the public "
             "point must be derived from the private value.", keys=[p256["leaf_key"]], fmt="PEM")
    reg.file("ec/p256-leaf-explicit-params.key",
             run(["openssl", "ec", "-in", p256["key_path"], "-param_enc", "explicit"]).decode(),
             "SEC 1 key of the P-256 leaf with explicit curve parameters instead of a named "
             "curve: not accepted.", error=ERR_PEM_KEY + ERR_KEY_ENCODING)

    # The same P-256 leaf key in a certificate with a compressed point.
    pub = p256["leaf_key"].public_key()
    point = pub.public_bytes(serialization.Encoding.X962, serialization.PublicFormat.CompressedPoint)
    spki = der.seq(der.seq(der.oid("1.2.840.10045.2.1"), der.oid("1.2.840.10045.3.1.7")),
                   der.bit_string(point))
    comp = xb.certificate(subject=N("p256-compressed.example.test"), key=p256["leaf_key"],
                          issuer=p256["root"].subject, signer=p256["root"].key, serial=0x102,
                          spki=spki, extensions=[xb.basic_constraints(False)])
    reg.file("ec/p256-leaf-compressed-point.pem", xb.cert_pem(comp),
             "Certificate for the P-256 leaf key with the public key as a compressed point.",
             error_prefix=ERR_PEM_CERT, contains=[comp],
             implementation_defined="RFC 5480 2.2 lets a reader refuse compressed points (this "
             "one does); a reader that accepts them yields one certificate with the key "
             "identifier of p256-leaf.pem.")

    text, k1, kpath = openssl_ec_key(reg, "secp256k1", "secp256k1.key")
    reg.file("ec/secp256k1-sec1.key", run(["openssl", "ec", "-in", kpath]).decode(),
             "SEC 1 key on secp256k1 (unsupported curve).",
             error=ERR_PEM_KEY + ERR_KEY_ENCODING)
    reg.file("ec/secp256k1-pkcs8.key", run(["openssl", "pkey", "-in", kpath]).decode(),
             "PKCS#8 key on secp256k1 (unsupported curve).",
             error=ERR_PEM_KEY + ERR_KEY_ENCODING)
    k1_cert = xb.certificate(subject=N("secp256k1.example.test"), key=k1,
                             issuer=p256["root"].subject, signer=p256["root"].key, serial=0x103,
                             extensions=[xb.basic_constraints(False)])
    reg.pem_certs("ec/secp256k1-leaf.pem", [k1_cert], "Certificate with a secp256k1 public key "
                  "signed by the P-256 root: key description \"Unknown key type\".")
    return out


# --- ed25519/ -------------------------------------------------------------------


def gen_ed25519(reg):
    k = xb.gen_ed25519()
    self_signed = xb.make_leaf(N("ed25519.example.test"), k, None, serial=0x25519,
                               dns=["ed25519.example.test"])
    reg.pem_certs("ed25519/ed25519-selfsigned.pem", [self_signed.cert],
                  "Self-signed Ed25519 end-entity certificate (no CA flag): role Self-signed.")
    reg.pkcs8_pem("ed25519/ed25519.key", k, "Its key, PKCS#8 PEM.")
    reg.file("ed25519/ed25519-pkcs8.der", xb.pkcs8_der(k), "Its key, PKCS#8 DER.", keys=[k],
             fmt="DER")

    root_key, leaf_key = xb.gen_ed25519(), xb.gen_ed25519()
    root = xb.make_root(N("Olvanta Test Ed25519 Root CA"), root_key, serial=0x10)
    leaf = xb.make_leaf(N("ed25519-leaf.example.test"), leaf_key, root, serial=0x11,
                        dns=["ed25519-leaf.example.test"])
    reg.pem_certs("ed25519/ed25519-root.pem", [root.cert], "Self-signed Ed25519 root CA.")
    reg.pem_certs("ed25519/ed25519-leaf.pem", [leaf.cert], "Ed25519 leaf signed by the Ed25519 root.")
    reg.pkcs8_pem("ed25519/ed25519-leaf.key", leaf_key, "Ed25519 leaf key.")

    bad = xb.certificate(subject=N("ed25519-params.example.test"), key=k, serial=0x12,
                         alg="ed25519-null-params", extensions=[xb.basic_constraints(False)])
    reg.pem_certs("ed25519/ed25519-null-params.pem", [bad], "Self-issued Ed25519 certificate "
                  "whose signature AlgorithmIdentifier carries NULL parameters: algorithm "
                  "\"0\" (unknown), not self-signed.")

    # Keys of kinds that are read by PKCS#8 but refused.
    xk, x4, e4 = x25519.X25519PrivateKey.generate(), x448.X448PrivateKey.generate(), ed448.Ed448PrivateKey.generate()
    for nm, key in (("x25519", xk), ("x448", x4), ("ed448", e4)):
        reg.file(f"ed25519/{nm}.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(key)),
                 f"{nm.upper()} private key, PKCS#8 PEM: refused as an unsupported key type.",
                 error_prefix=ERR_PEM_KEY + ERR_UNSUPPORTED_KEY)
    reg.file("ed25519/x25519-pkcs8.der", xb.pkcs8_der(xk), "X25519 private key, PKCS#8 DER: "
             "the key decoder refuses it, so the file is unrecognised.", error=ERR_UNRECOGNIZED)
    x_cert = xb.certificate(subject=N("x25519.example.test"), key=xk, issuer=root.subject,
                            signer=root_key, serial=0x13,
                            extensions=[xb.basic_constraints(False), xb.key_usage("keyAgreement")])
    reg.pem_certs("ed25519/x25519-leaf.pem", [x_cert], "Certificate for the X25519 key "
                  "(key agreement only), signed by the Ed25519 root: key type Unknown.")
    e4_cert = xb.certificate(subject=N("ed448.example.test"), key=e4, serial=0x448,
                             extensions=[xb.basic_constraints(False)])
    reg.pem_certs("ed25519/ed448-selfsigned.pem", [e4_cert], "Self-signed Ed448 certificate: "
                  "unknown signature algorithm, unknown key type, not self-signed.")

    # DSA.
    dk = dsa.generate_private_key(2048)
    dsa_root = xb.make_root(N("Olvanta Test DSA CA"), dk, serial=0xD5A, alg="dsa-sha256")
    reg.pem_certs("ed25519/dsa-selfsigned.pem", [dsa_root.cert], "Self-issued DSA-SHA256 CA "
                  "certificate (DSA key): never verifies, so never self-signed.")
    dleaf_key = xb.gen_rsa()
    dleaf = xb.make_leaf(N("dsa-signed.example.test"), dleaf_key, dsa_root, serial=0xD5B,
                         alg="dsa-sha1")
    reg.pem_certs("ed25519/dsa-sha1-leaf.pem", [dleaf.cert], "RSA leaf signed DSA-SHA1 by the "
                  "DSA CA: the issuer is never found.")
    dsa_key_path = reg.tmpfile("dsa.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(dk)))
    reg.file("ed25519/dsa.key", open(dsa_key_path).read(), "The DSA key, PKCS#8 PEM: refused as "
             "an unsupported key type.", error_prefix=ERR_PEM_KEY + ERR_UNSUPPORTED_KEY)
    reg.file("ed25519/dsa-traditional.key",
             xb.pem("DSA PRIVATE KEY", xb.traditional_der(dk)),
             "The DSA key as \"DSA PRIVATE KEY\": an ignored block type.",
             error=note_ignored("DSA PRIVATE KEY"))
    return dict(key=k, cert=self_signed.cert, root=root, leaf=leaf, leaf_key=leaf_key,
                x25519_key=xk, x25519_cert=x_cert)


# --- sigalgs/ ---------------------------------------------------------------------

CA_CNF = """
[ ca ]
default_ca = CA_default
[ CA_default ]
dir = {dir}
database = $dir/index.txt
new_certs_dir = $dir/new
serial = $dir/serial
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
email_in_dn = no
preserve = yes
[ policy_any ]
countryName = optional
organizationName = optional
commonName = supplied
[ leaf_ext ]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ crl_ext ]
authorityKeyIdentifier = keyid
"""


class OpenSSLCA:
    """An `openssl ca` setup around one of our CA certificates and keys."""

    def __init__(self, reg, name, ca: xb.Issued):
        self.reg = reg
        self.dir = os.path.join(reg.tmp, f"ca-{name}")
        os.makedirs(os.path.join(self.dir, "new"))
        open(os.path.join(self.dir, "index.txt"), "w").close()
        self.cnf = os.path.join(self.dir, "ca.cnf")
        with open(self.cnf, "w") as f:
            f.write(CA_CNF.format(dir=self.dir))
        self.cert = os.path.join(self.dir, "ca.pem")
        self.key = os.path.join(self.dir, "ca.key")
        with open(self.cert, "w") as f:
            f.write(xb.cert_pem(ca.cert))
        with open(self.key, "w") as f:
            f.write(xb.pem("PRIVATE KEY", xb.pkcs8_der(ca.key)))

    def sign(self, subj, key, serial, md="sha256", sigopts=(), start="20250101000000Z",
             end="20350101000000Z"):
        kp = os.path.join(self.dir, f"k{serial:x}.key")
        with open(kp, "w") as f:
            f.write(xb.pem("PRIVATE KEY", xb.pkcs8_der(key)))
        csr = os.path.join(self.dir, f"r{serial:x}.csr")
        run(["openssl", "req", "-new", "-key", kp, "-subj", subj, "-out", csr])
        with open(os.path.join(self.dir, "serial"), "w") as f:
            f.write(f"{serial:04X}\n")
        out = os.path.join(self.dir, f"c{serial:x}.pem")
        args = ["openssl", "ca", "-batch", "-config", self.cnf, "-cert", self.cert,
                "-keyfile", self.key, "-in", csr, "-out", out, "-notext", "-preserveDN",
                "-startdate", start, "-enddate", end, "-md", md, "-extensions", "leaf_ext"]
        for o in sigopts:
            args += ["-sigopt", o]
        run(args)
        return run(["openssl", "x509", "-in", out, "-outform", "DER"])

    def revoke_and_crl(self, cert_der, last="20260101000000Z", next_="20260201000000Z"):
        p = os.path.join(self.dir, "revoke.pem")
        with open(p, "w") as f:
            f.write(xb.cert_pem(cert_der))
        run(["openssl", "ca", "-config", self.cnf, "-cert", self.cert, "-keyfile", self.key,
             "-revoke", p, "-crl_reason", "keyCompromise"])
        out = os.path.join(self.dir, "crl.pem")
        run(["openssl", "ca", "-config", self.cnf, "-cert", self.cert, "-keyfile", self.key,
             "-gencrl", "-crl_lastupdate", last, "-crl_nextupdate", next_, "-crlexts",
             "crl_ext", "-out", out])
        return run(["openssl", "crl", "-in", out, "-outform", "DER"])


def gen_sigalgs(reg):
    rsa_ca = xb.make_root(N("Olvanta Test Sigalg RSA CA"), xb.gen_rsa(), serial=0x5000)
    ec_ca = xb.make_root(N("Olvanta Test Sigalg EC CA"), xb.gen_ec("P-256"), serial=0x5100)
    reg.pem_certs("sigalgs/rsa-ca.pem", [rsa_ca.cert], "Self-signed RSA CA that signed the RSA "
                  "leaves of this folder.")
    reg.pem_certs("sigalgs/ec-ca.pem", [ec_ca.cert], "Self-signed P-256 CA that signed the ECDSA "
                  "leaves of this folder.")
    reg.pem_certs("sigalgs/cas.pem", [rsa_ca.cert, ec_ca.cert], "Both CAs of this folder.")

    def leaf(alg, serial, ca, key=None, cn=None):
        key = key or xb.gen_rsa()
        cn = cn or f"{alg}.example.test"
        return xb.make_leaf(N(cn), key, ca, serial=serial, alg=alg, dns=[cn]).cert

    plain = [
        ("md5-rsa", "MD5-RSA: signature-unverified and weak-signature; no issuer in the pool."),
        ("sha1-rsa", "SHA1-RSA: verifies (SHA-1 accepted), weak-signature."),
        ("sha1-rsa-oiw", "SHA-1 RSA under the OIW identifier 1.3.14.3.2.29: named SHA1-RSA."),
        ("sha256-rsa", "SHA256-RSA."),
        ("sha384-rsa", "SHA384-RSA."),
        ("sha512-rsa", "SHA512-RSA."),
        ("md2-rsa", "md2WithRSAEncryption identifier with random signature bytes: algorithm "
                    "\"0\" (unknown), never verifies."),
        ("pss-sha256-mgf1-sha1", "RSASSA-PSS with SHA-256 but MGF1-SHA-1: non-standard "
                                 "parameters, algorithm \"0\"."),
        ("pss-sha1-defaults", "RSASSA-PSS with all-default (SHA-1, salt 20) parameters: "
                              "algorithm \"0\"."),
    ]
    out = {}
    for n, (alg, desc) in enumerate(plain):
        c = leaf(alg, 0x5001 + n, rsa_ca)
        out[alg] = c
        reg.pem_certs(f"sigalgs/{alg}.pem", [c], desc + " Signed by rsa-ca.pem.")
    for n, h in enumerate(("sha1", "sha256", "sha384", "sha512")):
        alg = f"ecdsa-{h}"
        c = leaf(alg, 0x5101 + n, ec_ca, key=xb.gen_ec("P-256"))
        out[alg] = c
        reg.pem_certs(f"sigalgs/{alg}.pem", [c], f"ECDSA-{h.upper()} signed by ec-ca.pem."
                      + (" Weak-signature (SHA-1)." if h == "sha1" else ""))

    # RSASSA-PSS through openssl ca -sigopt.
    ca = OpenSSLCA(reg, "sigalg-rsa", rsa_ca)
    for n, (h, salt) in enumerate((("sha256", 32), ("sha384", 48), ("sha512", 64), ("sha256", 20))):
        nm = f"pss-{h}" + ("" if salt * 8 == int(h[3:]) else f"-salt{salt}")
        c = ca.sign(f"/C=US/O=Olvanta Test/CN={nm}.example.test", xb.gen_rsa(), 0x5201 + n, md=h,
                    sigopts=["rsa_padding_mode:pss", f"rsa_pss_saltlen:{salt}"])
        out[nm] = c
        reg.pem_certs(f"sigalgs/{nm}.pem", [c],
                      f"RSASSA-PSS {h.upper()}, MGF1-{h.upper()}, salt {salt} made by openssl ca"
                      + (": non-standard salt, algorithm \"0\"." if salt == 20 else "."))

    # Self-issued variants.
    k = xb.gen_rsa()
    c = xb.certificate(subject=N("MD5 Self-Issued"), key=k, serial=0x5300, alg="md5-rsa",
                       extensions=[xb.basic_constraints(False)])
    reg.pem_certs("sigalgs/md5-rsa-selfissued.pem", [c], "Issuer equals subject, signed MD5-RSA "
                  "with its own key: not self-signed, role End entity.")
    c = xb.certificate(subject=N("MD5 Self-Issued CA"), key=k, serial=0x5301, alg="md5-rsa",
                       extensions=xb.ca_extensions(k))
    reg.pem_certs("sigalgs/md5-rsa-selfissued-ca.pem", [c], "The same as a CA: role "
                  "Intermediate CA.")
    sha1_root = xb.make_root(N("Olvanta Test SHA-1 Root CA"), xb.gen_rsa(), serial=0x5302,
                             alg="sha1-rsa")
    reg.pem_certs("sigalgs/sha1-rsa-root.pem", [sha1_root.cert], "Self-signed SHA1-RSA root: "
                  "no weak-signature finding (self-signed).")
    sha1_int = xb.make_ca(N("Olvanta Test SHA-1 Intermediate CA"), xb.gen_rsa(), rsa_ca,
                          serial=0x5303, alg="sha1-rsa")
    reg.pem_certs("sigalgs/sha1-rsa-intermediate.pem", [sha1_int.cert], "Intermediate CA signed "
                  "SHA1-RSA by rsa-ca.pem: weak-signature finding.")

    # Corrupted signatures.
    reg.pem_certs("sigalgs/sha256-rsa-badsig.pem", [xb.flip_signature_byte(out["sha256-rsa"])],
                  "sha256-rsa.pem with one signature byte inverted: does not verify under "
                  "rsa-ca.pem (issuer-missing and signature-mismatch).")
    root2 = xb.make_root(N("Olvanta Test Broken Root CA"), xb.gen_rsa(), serial=0x5304)
    reg.pem_certs("sigalgs/badsig-selfissued.pem", [xb.flip_signature_byte(root2.cert)],
                  "Self-issued CA with an inverted signature byte: not self-signed; its "
                  "chain is issuer-missing.")

    # Two generations of an intermediate: same name, different keys.
    g1 = xb.make_ca(N("Olvanta Test Sigalg Intermediate CA"), xb.gen_rsa(), rsa_ca, serial=0x5400)
    g2 = xb.make_ca(N("Olvanta Test Sigalg Intermediate CA"), xb.gen_rsa(), rsa_ca, serial=0x5401,
                    not_before=T(2026, 1, 1))
    wl = xb.make_leaf(N("wrong-key.example.test"), xb.gen_rsa(), g1, serial=0x5402,
                      dns=["wrong-key.example.test"])
    reg.pem_certs("sigalgs/intermediate-gen1.pem", [g1.cert], "Intermediate, first generation "
                  "(key 1): the real issuer of wrong-key-leaf.pem.")
    reg.pem_certs("sigalgs/intermediate-gen2.pem", [g2.cert], "Intermediate, second generation: "
                  "same subject name, a different key (key 2).")
    reg.pem_certs("sigalgs/wrong-key-leaf.pem", [wl.cert], "Leaf signed by generation 1. "
                  "Loaded with intermediate-gen2.pem only: issuer-missing and signature-mismatch "
                  "naming the intermediate.")
    reg.pem_certs("sigalgs/wrong-key-bundle.pem", [wl.cert, g2.cert], "wrong-key-leaf.pem then "
                  "intermediate-gen2.pem in one file.")

    # RSA signature under an EC issuer's name.
    fm = xb.certificate(subject=N("family-mismatch.example.test"), key=xb.gen_ec(),
                        issuer=ec_ca.subject, signer=xb.gen_rsa(), alg="sha256-rsa",
                        serial=0x5500, extensions=[xb.basic_constraints(False)])
    reg.pem_certs("sigalgs/family-mismatch-leaf.pem", [fm], "Issuer name of ec-ca.pem, but "
                  "signed SHA256-RSA by an unrelated RSA key: with ec-ca.pem, signature-mismatch "
                  "(the EC key does not fit the RSA algorithm).")

    # A certificate for an id-RSASSA-PSS public key.
    pk = reg.tmpfile("rsapss.key")
    run(["openssl", "genpkey", "-algorithm", "RSA-PSS", "-pkeyopt", "rsa_keygen_bits:2048",
         "-out", pk])
    spki = run(["openssl", "pkey", "-in", pk, "-pubout", "-outform", "DER"])
    c = xb.certificate(subject=N("rsapss-key.example.test"), key=None, spki=spki,
                       issuer=rsa_ca.subject, signer=rsa_ca.key, alg="sha256-rsa", serial=0x5600,
                       extensions=[xb.basic_constraints(False)])
    reg.pem_certs("sigalgs/rsapss-public-key.pem", [c], "SHA256-RSA certificate whose public key "
                  "is an id-RSASSA-PSS (1.2.840.113549.1.1.10) SubjectPublicKeyInfo: key type "
                  "Unknown, no key identifier.",
                  implementation_defined="A reader may also describe an id-RSASSA-PSS key as "
                  "RSA 2048-bit.")

    # ML-DSA.
    for lvl in ("44", "65", "87"):
        mk = getattr(mldsa, f"MLDSA{lvl}PrivateKey").generate()
        mroot = xb.make_root(N(f"Olvanta Test ML-DSA-{lvl} Root CA"), mk, serial=0x6000 + int(lvl))
        mleaf = xb.make_leaf(N(f"ml-dsa-{lvl}.example.test"), xb.gen_ec("P-256"), mroot,
                             serial=0x6100 + int(lvl), dns=[f"ml-dsa-{lvl}.example.test"])
        reg.pem_certs(f"sigalgs/ml-dsa-{lvl}-root.pem", [mroot.cert], f"Self-signed ML-DSA-{lvl} "
                      "root CA (FIPS 204 signature, empty context): Root CA; key type Unknown.")
        reg.pem_certs(f"sigalgs/ml-dsa-{lvl}-leaf.pem", [mleaf.cert], f"P-256 leaf signed "
                      f"ML-DSA-{lvl} by that root.")
        reg.file(f"sigalgs/ml-dsa-{lvl}.key", xb.pem("PRIVATE KEY", xb.pkcs8_der(mk)),
                 f"The ML-DSA-{lvl} root key, PKCS#8 (seed form): refused as an unsupported "
                 "key type.", error_prefix=ERR_PEM_KEY + ERR_UNSUPPORTED_KEY)
        out[f"ml-dsa-{lvl}"] = (mroot, mk)
    return dict(rsa_ca=rsa_ca, ec_ca=ec_ca, openssl_ca=ca, certs=out)


# --- names/ ----------------------------------------------------------------------


ESCAPES = [
    ("leading-space", " lead", "\\ lead"),
    ("trailing-space", "trail ", "trail\\ "),
    ("single-space", " ", "\\ "),
    ("comma", "a,b", "a\\,b"),
    ("hash-first", "#x", "\\#x"),
    ("hash-middle", "a#b", "a#b"),
    ("quotes", 'say "hi"', 'say \\"hi\\"'),
    ("backslash", "back\\slash", "back\\\\slash"),
    ("specials", "<>;+", "\\<\\>\\;\\+"),
    ("equals", "a=b", "a=b"),
]


def gen_names(reg):
    ca_key = xb.gen_ec("P-256")
    ca = xb.make_root(N("Olvanta Test Names CA"), ca_key, serial=0x7000)
    reg.pem_certs("names/names-ca.pem", [ca.cert], "CA that issued the certificates of this folder.")
    serial = [0x7001]

    def issue(rel, subject, desc, san=("names.example.test",), extra=(), signer=None, expect=None,
              self_signed=False):
        key = xb.gen_ec("P-256")
        exts = [xb.basic_constraints(False)]
        if san:
            exts.append(xb.subject_alt_name(*[("dns", d) for d in san],
                                            critical=subject == xb.name()))
        exts += list(extra)
        if self_signed:
            c = xb.certificate(subject=subject, key=key, serial=serial[0], extensions=exts)
        else:
            c = xb.certificate(subject=subject, key=key, issuer=ca.subject, signer=ca_key,
                               serial=serial[0], extensions=exts)
        serial[0] += 1
        reg.pem_certs(rel, [c], desc, facts=expect)
        return c, key

    issue("names/no-cn-org.pem", xb.name(("C", "US"), ("O", "Example Org")),
          "Subject without CN, with O=Example Org.",
          expect=dict(subjectName="Example Org", subject="O=Example Org,C=US"))
    issue("names/ou-only.pem", xb.name(("OU", "Unit")), "Subject with only OU=Unit.",
          expect=dict(subjectName="OU=Unit", subject="OU=Unit"))
    issue("names/empty-subject.pem", xb.name(), "Empty subject (SEQUENCE of no RDNs) with a "
          "critical SAN.", expect=dict(subjectName="(empty name)", subject="(empty subject)"))
    issue("names/empty-org.pem", xb.name(("O", ""), ("OU", "Unit")), "O is present with an empty "
          "PrintableString value, plus OU=Unit: the display name is the empty text.",
          expect=dict(subjectName="", subject="OU=Unit,O="))
    issue("names/two-ou.pem", xb.name(("OU", "B"), ("OU", "A"), ("CN", "x")),
          "OU=B then OU=A (encoded order), CN=x.", expect=dict(subjectName="x", subject="CN=x,OU=B+OU=A"))
    issue("names/two-cn.pem", xb.name(("CN", "first"), ("CN", "second")),
          "Two CN attributes: the last one counts.",
          expect=dict(subjectName="second", subject="CN=second"))
    issue("names/multi-valued-rdn.pem", xb.name(("C", "US"), [("O", "Multi Org"), ("CN", "Multi")]),
          "C=US, then one RDN holding both O=Multi Org and CN=Multi.",
          expect=dict(subjectName="Multi", subject="CN=Multi,O=Multi Org,C=US"))
    email_hex = der.utf8("person@example.test").hex()
    issue("names/email-in-subject.pem",
          xb.name(("C", "US"), ("O", "Mail Org"), ("CN", "Mail Person"),
                  ("emailAddress", "person@example.test")),
          "Subject with an emailAddress attribute (IA5String) after the CN.",
          expect=dict(subjectName="Mail Person",
                      subject=f"CN=Mail Person,O=Mail Org,C=US,1.2.840.113549.1.9.1=#{email_hex}"))
    dc = der.printable("example").hex()
    title = der.printable("Engineer").hex()
    issue("names/all-types.pem",
          xb.name(("SERIALNUMBER", "1234"), ("CN", "All Types"), ("OU", "Unit 1"), ("O", "Org"),
                  ("DC", "example"), ("POSTALCODE", "12345"), ("STREET", "1 Main St"),
                  ("L", "Springfield"), ("title", "Engineer"), ("ST", "Oregon"), ("C", "US")),
          "Every standard attribute type in scrambled order, plus DC and title.",
          expect=dict(subjectName="All Types",
                      subject="SERIALNUMBER=1234,CN=All Types,OU=Unit 1,O=Org,POSTALCODE=12345,"
                      "STREET=1 Main St,L=Springfield,ST=Oregon,C=US,"
                      f"2.5.4.12=#{title},0.9.2342.19200300.100.1.25=#{dc}"))
    issue("names/non-ascii.pem",
          xb.name(("C", "DE"), ("O", "Bücher GmbH"), ("CN", "Zürich – Ünïcødé 日本語")),
          "UTF8String values with non-ASCII characters.",
          expect=dict(subjectName="Zürich – Ünïcødé 日本語",
                      subject="CN=Zürich – Ünïcødé 日本語,O=Bücher GmbH,C=DE"))
    issue("names/bmpstring-cn.pem", xb.name(("O", "BMP Org"), ("CN", "BMP Name", "bmp")),
          "CN as a BMPString (UCS-2), O as PrintableString.", expect=dict(subjectName="BMP Name"))
    issue("names/teletex-cn.pem", xb.name(("O", "Teletex Org"), ("CN", "Teletex Name", "teletex")),
          "CN as a TeletexString (T61String).")
    issue("names/cn-not-text.pem",
          xb.name(("O", "Fallback Org"), ("CN", der.octet_string(b"\x01\x02"))),
          "CN whose value is an OCTET STRING, not a string type; O=Fallback Org. A common name "
          "without a text value does not count for the display name.",
          expect=dict(subjectName="Fallback Org"))
    issue("names/long-cn.pem", xb.name(("CN", "long-" + "x" * 195)),
          "CN of 200 characters (more than the ub-common-name of 64).")

    for n, (nm, value, escaped) in enumerate(ESCAPES):
        issue(f"names/escape-{nm}.pem", xb.name(("O", "Escapes"), ("CN", value)),
              f"CN={value!r} (O=Escapes): distinguished-name text CN={escaped},O=Escapes.",
              expect=dict(subjectName=value, subject=f"CN={escaped},O=Escapes"))

    hostile_san = [("dns", "<img src=x onerror=alert(1)>.example.test"),
                   ("email", "\"><script>alert(2)</script>@example.test"),
                   ("uri", "javascript:alert(3)")]
    key = xb.gen_ec("P-256")
    hn = xb.name(("O", "\"Quoted\" & 'Apostrophe' <Org>"), ("OU", "a+b"),
                 ("CN", "<script>alert(1)</script>"))
    c = xb.certificate(subject=hn, key=key, serial=0x7100,
                       extensions=[xb.basic_constraints(True), xb.subject_alt_name(*hostile_san)])
    reg.pem_certs("names/hostile.pem", [c], "Self-signed CA with markup in CN, O and OU and in "
                  "the SAN (DNS, e-mail, javascript: URI), for HTML escaping tests.",
                  facts=dict(subjectName="<script>alert(1)</script>",
                             subject="CN=\\<script\\>alert(1)\\</script\\>,OU=a\\+b,"
                                     "O=\\\"Quoted\\\" & 'Apostrophe' \\<Org\\>"))
    hl = xb.certificate(subject=N("hostile-leaf.example.test"), key=xb.gen_ec("P-256"),
                        issuer=hn, signer=key, serial=0x7101,
                        extensions=[xb.basic_constraints(False)])
    reg.pem_certs("names/hostile-leaf.pem", [hl], "Leaf issued by hostile.pem: the hostile name "
                  "is its issuer name.")
    issue("names/nul-in-cn.pem", xb.name(("O", "NUL Org"), ("CN", "nul\x00byte.example.test", "utf8")),
          "CN UTF8String with a NUL character in the middle (nul\\x00byte.example.test).")

    # The same name in two string types.
    ek = xb.gen_ec("P-256")
    pn = xb.name(("C", "US"), ("O", "Olvanta Test"), ("CN", "Encoding Test CA", "printable"))
    un = xb.name(("C", "US"), ("O", "Olvanta Test", "utf8"), ("CN", "Encoding Test CA", "utf8"))
    cp = xb.certificate(subject=pn, key=ek, serial=0x7200, extensions=xb.ca_extensions(ek))
    cu = xb.certificate(subject=un, key=ek, serial=0x7201, extensions=xb.ca_extensions(ek))
    lu = xb.certificate(subject=N("utf8-issuer.example.test"), key=xb.gen_ec("P-256"), issuer=un,
                        signer=ek, serial=0x7202, extensions=[xb.basic_constraints(False)])
    lp = xb.certificate(subject=N("printable-issuer.example.test"), key=xb.gen_ec("P-256"),
                        issuer=pn, signer=ek, serial=0x7203, extensions=[xb.basic_constraints(False)])
    reg.pem_certs("names/encoding-ca-printable.pem", [cp], "Self-signed CA \"Encoding Test CA\", "
                  "O and CN as PrintableString.")
    reg.pem_certs("names/encoding-ca-utf8.pem", [cu], "The same CA name and key with O and CN "
                  "as UTF8String (a different DER name).")
    reg.pem_certs("names/encoding-leaf-utf8-issuer.pem", [lu], "Leaf signed by that key with the "
                  "issuer name in UTF8String: issued by encoding-ca-utf8.pem only; with "
                  "encoding-ca-printable.pem alone its chain is issuer-missing and no "
                  "signature-mismatch is reported (no subject has its issuer's bytes).")
    reg.pem_certs("names/encoding-leaf-printable-issuer.pem", [lp], "Leaf signed by that key with "
                  "the issuer name in PrintableString: issued by encoding-ca-printable.pem only.")

    empty_both = xb.certificate(subject=xb.name(), key=xb.gen_ec("P-256"), serial=0x7300,
                                extensions=[xb.basic_constraints(False),
                                            xb.subject_alt_name(("dns", "empty.example.test"),
                                                                critical=True)])
    reg.pem_certs("names/empty-subject-and-issuer.pem", [empty_both], "Self-signed with empty "
                  "subject and empty issuer: Issuer text empty, both display names "
                  "\"(empty name)\".")
    der_begin = xb.certificate(subject=N("-----BEGIN CERTIFICATE-----"), key=xb.gen_ec("P-256"),
                               serial=0x7301, extensions=[xb.basic_constraints(False)])
    return dict(ca=ca, der_begin=der_begin)


# --- validity/ -------------------------------------------------------------------


def days_remaining(not_after, now=TEST_NOW):
    ns = int((not_after - now).total_seconds()) * 10**9
    lim = 2**63 - 1
    ns = max(-lim - 1, min(lim, ns))
    hours = int(ns / 3_600_000_000_000) if ns >= 0 else -int(-ns / 3_600_000_000_000)
    q, r = divmod(abs(ns), 3_600_000_000_000)
    q = q if ns >= 0 else -q
    r = r if ns >= 0 else -r
    h = float(q) + r / 3_600_000_000_000
    return int(h / 24)


def validity_at(nb, na, now=TEST_NOW, threshold=30):
    if now < nb:
        return "not-yet-valid"
    if now > na:
        return "expired"
    ns = min(2**63 - 1, int((na - now).total_seconds()) * 10**9)
    return "valid" if ns > threshold * 86_400 * 10**9 else "expiring-soon"


def gen_validity(reg):
    cases = [
        ("expired-12h", VALID_FROM, TEST_NOW - 12 * HOUR, "expired 12 hours before test-now"),
        ("expired-3h", VALID_FROM, TEST_NOW - 3 * HOUR, "expired 3 hours before test-now"),
        ("expired-36h", VALID_FROM, TEST_NOW - 36 * HOUR, "expired 36 hours before test-now"),
        ("expired-400d", T(2024, 1, 1), TEST_NOW - 400 * DAY, "expired 400 days before test-now"),
        ("expired-long-ago", T(2001, 1, 1), T(2011, 1, 1), "valid 2001 to 2011"),
        ("expires-now", VALID_FROM, TEST_NOW, "notAfter equals test-now"),
        ("expires-10d", VALID_FROM, TEST_NOW + 10 * DAY, "expires 10 days after test-now"),
        ("expires-30d", VALID_FROM, TEST_NOW + 30 * DAY, "expires exactly 30 days after test-now"),
        ("expires-30d-1s", VALID_FROM, TEST_NOW + 30 * DAY + SECOND,
         "expires 30 days and 1 second after test-now"),
        ("expires-30d-23h", VALID_FROM, TEST_NOW + 30 * DAY + 23 * HOUR,
         "expires 30 days and 23 hours after test-now"),
        ("expires-31d", VALID_FROM, TEST_NOW + 31 * DAY, "expires 31 days after test-now"),
        ("not-yet-valid", TEST_NOW + DAY, VALID_TO, "valid from one day after test-now"),
        ("not-yet-valid-1s", TEST_NOW + SECOND, VALID_TO, "valid from 1 second after test-now"),
        ("valid-from-now", TEST_NOW, VALID_TO, "notBefore equals test-now"),
        ("notafter-9999", VALID_FROM, T(9999, 12, 31, 23, 59, 59),
         "notAfter 99991231235959Z (GeneralizedTime)"),
        ("utctime-1950-2049", T(1950, 1, 1), T(2049, 12, 31, 23, 59, 59),
         "UTCTime 500101000000Z to 491231235959Z (1950 and 2049)"),
        ("utctime-1999-2000", T(1999, 12, 31), T(2000, 1, 1, 12),
         "UTCTime 991231000000Z to 000101120000Z (either side of 2000)"),
        ("inverted", T(2030, 1, 1), T(2020, 1, 1), "notBefore 2030 after notAfter 2020"),
    ]
    for n, (nm, nb, na, what) in enumerate(cases):
        key = xb.gen_ec("P-256")
        c = xb.certificate(subject=N(f"{nm}.example.test", o="Olvanta Validity"), key=key,
                           serial=0x8000 + n, not_before=nb, not_after=na,
                           extensions=[xb.basic_constraints(False)])
        v = validity_at(nb, na)
        d = days_remaining(na)
        reg.pem_certs(f"validity/{nm}.pem", [c],
                      f"Self-signed, {what}: at test-now validity {v}, daysRemaining {d} "
                      "(threshold 30).", facts=dict(validity=v, daysRemaining=d))
    key = xb.gen_ec("P-256")
    c = xb.certificate(subject=N("generalized-2025.example.test", o="Olvanta Validity"), key=key,
                       serial=0x8100, not_before=der.generalized_time(VALID_FROM),
                       not_after=der.generalized_time(VALID_TO),
                       extensions=[xb.basic_constraints(False)])
    reg.pem_certs("validity/generalized-before-2050.pem", [c], "Validity 2025 to 2035 written as "
                  "GeneralizedTime, which RFC 5280 4.1.2.5 reserves for 2050 and later; a strict "
                  "reader may refuse it, a lenient one reads the same instants.")


# --- weak/ ------------------------------------------------------------------------


def gen_weak(reg):
    ca = xb.make_root(N("Olvanta Test Weak CA"), xb.gen_rsa(), serial=0x9000)
    reg.pem_certs("weak/weak-ca.pem", [ca.cert], "RSA 2048 CA that signed the leaves here.")
    for n, bits in enumerate((1024, 2047, 2048, 4096)):
        k = xb.gen_rsa(bits)
        assert k.key_size == bits
        l = xb.make_leaf(N(f"rsa{bits}.example.test"), k, ca, serial=0x9001 + n,
                         dns=[f"rsa{bits}.example.test"])
        reg.pem_certs(f"weak/rsa{bits}.pem", [l.cert], f"Leaf with an RSA {bits}-bit key."
                      + (" weak-key finding." if bits < 2048 else ""))
        reg.pkcs8_pem(f"weak/rsa{bits}.key", k, f"The RSA {bits}-bit key.")
    k = xb.gen_rsa(1024)
    l = xb.make_leaf(N("rsa1024-future.example.test"), k, ca, serial=0x9010,
                     not_before=TEST_NOW + DAY, dns=["rsa1024-future.example.test"])
    reg.pem_certs("weak/rsa1024-not-yet-valid.pem", [l.cert], "RSA 1024 leaf valid from one day "
                  "after test-now: not-yet-valid and weak-key.")
    k = xb.gen_rsa(1024)
    l = xb.make_leaf(N("old.example.test"), k, ca, serial=0x9011, alg="sha1-rsa",
                     not_before=T(2024, 1, 1), not_after=T(2026, 1, 1), dns=["old.example.test"])
    reg.pem_certs("weak/expired-rsa1024-sha1.pem", [l.cert], "Leaf expired 2026-01-01, RSA 1024, "
                  "signed SHA1-RSA by weak-ca.pem: expired, weak-key and weak-signature, in that "
                  "order.")
    rk, ek = xb.gen_rsa(), xb.gen_ec("P-256")
    l = xb.make_leaf(N("mismatch.example.test"), rk, ca, serial=0x9012, dns=["mismatch.example.test"])
    reg.pem_certs("weak/mismatch-rsa.pem", [l.cert], "RSA leaf whose key is not provided.")
    reg.pkcs8_pem("weak/mismatch-p256.key", ek, "A P-256 key that matches no certificate "
                  "(key-mismatch next to mismatch-rsa.pem).")
    reg.pem_certs("weak/mismatch-bundle.pem", [l.cert], "mismatch-rsa.pem and the P-256 key in "
                  "one file: key-mismatch.", keys=[ek])


# --- chains-complex/ -------------------------------------------------------------


def gen_complex(reg):
    E = lambda: xb.gen_ec("P-256")  # noqa: E731
    cc = "chains-complex"

    # Cross-signed: one intermediate (subject and key) under two roots.
    ra = xb.make_root(N("Cross Root A"), E(), serial=0xA000)
    rb = xb.make_root(N("Cross Root B"), E(), serial=0xA001)
    ik = E()
    ia = xb.make_ca(N("Cross Intermediate CA"), ik, ra, serial=0xA002, not_after=T(2035, 1, 1))
    ib = xb.make_ca(N("Cross Intermediate CA"), ik, rb, serial=0xA003, not_after=T(2034, 1, 1))
    lk = E()
    cl = xb.make_leaf(N("cross.example.test"), lk, ia, serial=0xA004, not_after=T(2030, 1, 1),
                      dns=["cross.example.test"])
    reg.pem_certs(f"{cc}/cross-root-a.pem", [ra.cert], "Root A (self-signed).")
    reg.pem_certs(f"{cc}/cross-root-b.pem", [rb.cert], "Root B (self-signed).")
    reg.pem_certs(f"{cc}/cross-intermediate-by-a.pem", [ia.cert], "\"Cross Intermediate CA\" "
                  "signed by root A, notAfter 2035-01-01.")
    reg.pem_certs(f"{cc}/cross-intermediate-by-b.pem", [ib.cert], "The same subject and key "
                  "signed by root B, notAfter 2034-01-01 (expires first, so it loses the issuer "
                  "choice and is a chain end of its own).")
    reg.pem_certs(f"{cc}/cross-leaf.pem", [cl.cert], "Leaf under the cross intermediate "
                  "(both copies verify it).", keys=[])
    reg.pem_certs(f"{cc}/cross-all.pem", [cl.cert, ib.cert, ia.cert, rb.cert, ra.cert],
                  "Leaf, intermediate by B, intermediate by A, root B, root A: the leaf chains "
                  "through the A copy (later notAfter) to root A; the B copy chains to root B.")

    # Two generations of an intermediate with the same key.
    gr = xb.make_root(N("Generations Root CA"), E(), serial=0xA100)
    gk = E()
    g28 = xb.make_ca(N("Generations Intermediate CA"), gk, gr, serial=0x2028,
                     not_after=T(2028, 1, 1))
    g30 = xb.make_ca(N("Generations Intermediate CA"), gk, gr, serial=0x2030,
                     not_before=T(2026, 1, 1), not_after=T(2030, 1, 1))
    gl = xb.make_leaf(N("generations.example.test"), E(), g28, serial=0xA101,
                      not_after=T(2027, 6, 1), dns=["generations.example.test"])
    reg.pem_certs(f"{cc}/generations-root.pem", [gr.cert], "Root of the generations case.")
    reg.pem_certs(f"{cc}/generations-int-2028.pem", [g28.cert], "Intermediate, serial 0x2028, "
                  "notAfter 2028-01-01.")
    reg.pem_certs(f"{cc}/generations-int-2030.pem", [g30.cert], "Same subject and key, serial "
                  "0x2030, notAfter 2030-01-01: chosen as the leaf's issuer.")
    reg.pem_certs(f"{cc}/generations-leaf.pem", [gl.cert], "Leaf, notAfter 2027-06-01, verified "
                  "by both intermediates.")
    reg.pem_certs(f"{cc}/generations-all.pem", [gl.cert, g28.cert, g30.cert, gr.cert],
                  "Leaf, int-2028, int-2030, root.")

    # Two CAs that issued each other, and a three-cycle.
    ka, kb = E(), E()
    na_, nb_ = N("Loop A CA"), N("Loop B CA")
    la = xb.certificate(subject=na_, key=ka, issuer=nb_, signer=kb, serial=0xA200,
                        extensions=xb.ca_extensions(ka, aki=xb.key_identifier(xb.spki_der(kb.public_key()))))
    lb = xb.certificate(subject=nb_, key=kb, issuer=na_, signer=ka, serial=0xA201,
                        extensions=xb.ca_extensions(kb, aki=xb.key_identifier(xb.spki_der(ka.public_key()))))
    lleaf = xb.certificate(subject=N("loop.example.test"), key=E(), issuer=na_, signer=ka,
                           serial=0xA202, extensions=[xb.basic_constraints(False)])
    reg.pem_certs(f"{cc}/loop-a.pem", [la],
                  "\"Loop A CA\" signed by Loop B's key.")
    reg.pem_certs(f"{cc}/loop-b.pem", [lb], "\"Loop B CA\" signed by Loop A's key.")
    reg.pem_certs(f"{cc}/loop-pair.pem", [la, lb], "Both: neither is self-signed and each is "
                  "the other's issuer, so there is no chain end and no chain.")
    reg.pem_certs(f"{cc}/loop-leaf.pem", [lleaf], "Leaf issued by Loop A's key. With the pair: "
                  "chain leaf, Loop A, Loop B (stops before repeating), root-not-provided.")
    kx, ky, kz = E(), E(), E()
    nx, ny, nz = N("Cycle X CA"), N("Cycle Y CA"), N("Cycle Z CA")
    cyc = []
    for subj, key, iss, signer, s in ((nx, kx, nz, kz, 0xA210), (ny, ky, nx, kx, 0xA211),
                                      (nz, kz, ny, ky, 0xA212)):
        cyc.append(xb.certificate(subject=subj, key=key, issuer=iss, signer=signer, serial=s,
                                  extensions=xb.ca_extensions(key)))
    reg.pem_certs(f"{cc}/cycle-of-three.pem", cyc, "X signed by Z, Y by X, Z by Y: a three-cycle "
                  "without chain ends.")

    # Issuers without the CA basic constraint.
    nr = xb.make_root(N("NoCA Root CA"), E(), serial=0xA300)
    ik = E()
    ni = xb.certificate(subject=N("NoCA Intermediate"), key=ik, issuer=nr.subject, signer=nr.key,
                        serial=0xA301,
                        extensions=[xb.key_usage("keyCertSign", "cRLSign"),
                                    xb.subject_key_id(xb.key_identifier(xb.spki_der(ik.public_key())))])
    nl = xb.certificate(subject=N("noca.example.test"), key=E(), issuer=N("NoCA Intermediate"),
                        signer=ik, serial=0xA302, extensions=[xb.basic_constraints(False)])
    reg.pem_certs(f"{cc}/noca-root.pem", [nr.cert], "Root of the no-CA case.")
    reg.pem_certs(f"{cc}/noca-intermediate.pem", [ni], "Intermediate without a basic-constraints "
                  "extension (it has keyCertSign): issuer-not-ca on it.")
    reg.pem_certs(f"{cc}/noca-leaf.pem", [nl], "Leaf signed by that intermediate.")
    reg.pem_certs(f"{cc}/noca-chain.pem", [nl, ni, nr.cert], "Leaf, no-CA intermediate, root: "
                  "complete chain with one issuer-not-ca finding naming the leaf.")
    fk = E()
    fi = xb.certificate(subject=N("NoCA False Intermediate"), key=fk, issuer=nr.subject,
                        signer=nr.key, serial=0xA303,
                        extensions=[xb.basic_constraints(False), xb.key_usage("keyCertSign")])
    fl = xb.certificate(subject=N("noca-false.example.test"), key=E(),
                        issuer=N("NoCA False Intermediate"), signer=fk, serial=0xA304,
                        extensions=[xb.basic_constraints(False)])
    reg.pem_certs(f"{cc}/noca-false-chain.pem", [fl, fi, nr.cert], "Leaf, intermediate with "
                  "basicConstraints cA FALSE, root: issuer-not-ca on the intermediate.")
    sk = E()
    sr = xb.certificate(subject=N("NoCA Self-Signed Root"), key=sk, serial=0xA305,
                        extensions=[xb.key_usage("keyCertSign")])
    sl = xb.certificate(subject=N("noca-root-leaf.example.test"), key=E(), issuer=N("NoCA Self-Signed Root"),
                        signer=sk, serial=0xA306, extensions=[xb.basic_constraints(False)])
    reg.pem_certs(f"{cc}/noca-selfsigned-chain.pem", [sl, sr], "Leaf and a self-signed root "
                  "without basic constraints: complete chain, issuer-not-ca on the root.")

    # Issuer that expires before its leaf.
    shr = xb.make_root(N("Short Root CA"), E(), serial=0xA400)
    shi = xb.make_ca(N("Short Intermediate CA"), E(), shr, serial=0xA401, not_after=T(2026, 12, 31))
    shl = xb.make_leaf(N("short.example.test"), E(), shi, serial=0xA402, not_after=T(2027, 6, 1),
                       dns=["short.example.test"])
    reg.pem_certs(f"{cc}/short-chain.pem", [shl.cert, shi.cert, shr.cert], "Leaf (notAfter "
                  "2027-06-01), intermediate (notAfter 2026-12-31, still valid at test-now), "
                  "root: issuer-expires-first on the intermediate with 2026-12-31.")
    exi = xb.make_ca(N("Expired Intermediate CA"), E(), shr, serial=0xA403,
                     not_after=T(2026, 3, 1))
    exl = xb.make_leaf(N("expired-issuer.example.test"), E(), exi, serial=0xA404,
                       not_after=T(2027, 6, 1), dns=["expired-issuer.example.test"])
    reg.pem_certs(f"{cc}/expired-intermediate-chain.pem", [exl.cert, exi.cert, shr.cert],
                  "Leaf (2027-06-01), intermediate expired 2026-03-01, root: the intermediate "
                  "is expired, and no issuer-expires-first.")

    # A leaf whose issuer is missing.
    ol = xb.certificate(subject=N("orphan.example.test"), key=E(), issuer=N("Absent Intermediate CA"),
                        signer=E(), serial=0xA500, extensions=[xb.basic_constraints(False)])
    reg.pem_certs(f"{cc}/orphan-leaf.pem", [ol], "Leaf issued by \"Absent Intermediate CA\", "
                  "which exists nowhere: issuer-missing.")

    # Depth five.
    parent = xb.make_root(N("Deep Root CA"), E(), serial=0xA600)
    deep = [parent.cert]
    for lvl in (1, 2, 3):
        parent = xb.make_ca(N(f"Deep Intermediate {lvl}"), E(), parent, serial=0xA600 + lvl)
        deep.append(parent.cert)
    dk = E()
    dl = xb.make_leaf(N("deep.example.test"), dk, parent, serial=0xA604, dns=["deep.example.test"])
    deep.append(dl.cert)
    deep.reverse()  # leaf first
    reg.pem_certs(f"{cc}/deep-chain.pem", deep, "Leaf, intermediates 3, 2, 1, root: a complete "
                  "chain of 5.")
    reg.pem_certs(f"{cc}/deep-shuffled.pem", [deep[2], deep[4], deep[0], deep[3], deep[1]],
                  "The same five certificates shuffled (int 2, root, leaf, int 1, int 3).")
    reg.file(f"{cc}/deep-two-intermediates-key.pem",
             xb.cert_pem(deep[2]) + xb.pem("PRIVATE KEY", xb.pkcs8_der(dk)) + xb.cert_pem(deep[0])
             + xb.cert_pem(deep[1]),
             "Intermediate 2, the leaf key, the leaf, intermediate 3: certificates in block order.",
             certs=[deep[2], deep[0], deep[1]], keys=[dk], fmt="PEM")

    # Chain ordering by display name.
    sk = E()
    for nm, s in (("beta", 0xA700), ("Alpha", 0xA701)):
        c = xb.certificate(subject=xb.name(("CN", nm)), key=E(), issuer=N("Sort Issuer CA"),
                           signer=sk, serial=s, extensions=[xb.basic_constraints(False)])
        reg.pem_certs(f"{cc}/sort-{nm.lower()}.pem", [c], f"Leaf CN={nm} under an absent issuer.")
    ac = xb.make_root(xb.name(("CN", "Alpha CA")), E(), serial=0xA702)
    reg.pem_certs(f"{cc}/sort-alpha-ca.pem", [ac.cert], "Lone self-signed root CN=Alpha CA. "
                  "With sort-beta.pem and sort-alpha.pem the chains come as Alpha, beta, Alpha CA.")

    # A renewed certificate with the old key.
    rr = xb.make_root(N("Renewal Root CA"), E(), serial=0xA800)
    rk = E()
    r1 = xb.make_leaf(N("renewed.example.test"), rk, rr, serial=0xA801, not_after=T(2026, 1, 1),
                      dns=["renewed.example.test"])
    r2 = xb.make_leaf(N("renewed.example.test"), rk, rr, serial=0xA802, not_before=T(2025, 12, 1),
                      dns=["renewed.example.test"])
    reg.pem_certs(f"{cc}/renewed-root.pem", [rr.cert], "Root of the renewal case.")
    reg.pem_certs(f"{cc}/renewed-old.pem", [r1.cert], "Leaf expired 2026-01-01.")
    reg.pem_certs(f"{cc}/renewed-new.pem", [r2.cert], "The renewed leaf with the same key, valid "
                  "from 2025-12-01.")
    reg.pkcs8_pem(f"{cc}/renewed.key", rk, "The key of both renewed leaves: its record names the "
                  "first of them in pool order; both chains show the key.")


# --- ext/ ------------------------------------------------------------------------


def gen_ext(reg):
    ca = xb.make_root(N("Olvanta Test Extensions CA"), xb.gen_ec("P-256"), serial=0xB000)
    reg.pem_certs("ext/ext-ca.pem", [ca.cert], "CA that issued the certificates here.")

    def issue(rel, desc, exts, serial, subject=None, version=3, key=None, facts=None, **kw):
        key = key or xb.gen_ec("P-256")
        c = xb.certificate(subject=subject or N(rel.split("/")[-1][:-4] + ".example.test"),
                           key=key, issuer=ca.subject, signer=ca.key, serial=serial,
                           extensions=exts, version=version)
        if kw:  # a certificate the reader refuses
            reg.file(rel, xb.cert_pem(c), desc, contains=[c], **kw)
        else:
            reg.pem_certs(rel, [c], desc, facts=facts)
        return c

    k = xb.gen_rsa()
    c = xb.certificate(subject=N("v1.example.test"), key=k, serial=0xB001, version=1)
    reg.pem_certs("ext/v1-selfsigned.pem", [c], "Version 1 self-signed certificate (no "
                  "extensions): role Self-signed.")
    issue("ext/no-extensions.pem", "Version 3 without any extension.", [], 0xB002)
    issue("ext/ku-all.pem", "Key usage with all nine bits set.",
          [xb.key_usage(*xb.KU_BITS)], 0xB003,
          facts=dict(keyUsage=["Digital signature", "Content commitment", "Key encipherment",
                               "Data encipherment", "Key agreement", "Certificate signing",
                               "CRL signing", "Encipher only", "Decipher only"]))
    issue("ext/ku-decipher-only.pem", "Key usage with keyAgreement and decipherOnly (bit 8, "
          "a two-byte BIT STRING).", [xb.key_usage("keyAgreement", "decipherOnly")], 0xB004,
          facts=dict(keyUsage=["Key agreement", "Decipher only"]))
    issue("ext/eku-ipsec-order.pem", "EKU ipsecUser, serverAuth, 1.2.3.4 in that order.",
          [xb.ext_key_usage("ipsecUser", "serverAuth", "1.2.3.4")], 0xB005,
          facts=dict(extKeyUsage=["Other (7)", "Server authentication", "1.2.3.4"]))
    issue("ext/eku-all.pem", "EKU with an unknown OID first, then all fourteen recognised "
          "purposes in table order.",
          [xb.ext_key_usage("1.3.6.1.4.1.311.10.3.4", *xb.EKU)], 0xB006,
          facts=dict(extKeyUsage=["Any purpose", "Server authentication", "Client authentication",
                                  "Code signing", "Email protection", "Other (5)", "Other (6)",
                                  "Other (7)", "Time stamping", "OCSP signing", "Other (10)",
                                  "Other (11)", "Other (12)", "Other (13)",
                                  "1.3.6.1.4.1.311.10.3.4"]))
    issue("ext/serial-a1b2.pem", "Serial 0xA1B2, encoded 02 03 00 A1 B2 (leading zero for the "
          "sign): serial text A1:B2.", [xb.basic_constraints(False)], 0xA1B2,
          facts=dict(serialNumber="A1:B2"))
    issue("ext/serial-zero.pem", "Serial 0: empty serial text.", [xb.basic_constraints(False)], 0,
          facts=dict(serialNumber=""))
    issue("ext/serial-negative.pem", "Serial -1 (02 01 FF), not allowed by RFC 5280 but seen in "
          "the wild.", [xb.basic_constraints(False)], -1)
    issue("ext/serial-20-bytes.pem", "Serial of 20 octets with the top bit set (21 content octets "
          "with the leading zero).", [xb.basic_constraints(False)], int("F" + "E" * 39, 16),
          facts=dict(serialNumber="FE:" + ":".join(["EE"] * 19)))
    issue("ext/serial-nonminimal.pem", "Serial encoded 02 02 00 01 (not minimal, so not DER): "
          "a strict parser refuses the certificate.", [xb.basic_constraints(False)],
          der.integer_raw(b"\x00\x01"), error_prefix=ERR_PEM_CERT)
    issue("ext/aki-issuer-serial.pem", "Authority key identifier holding only issuer and serial, "
          "no keyIdentifier: AuthorityKeyID empty.",
          [xb.basic_constraints(False), xb.authority_key_id(None, ca.subject, 0xB000)], 0xB009,
          facts=dict(authorityKeyId=""))
    issue("ext/bc-pathlen.pem", "CA with pathLenConstraint 3 signed by ext-ca.",
          [xb.basic_constraints(True, 3), xb.key_usage("keyCertSign")], 0xB00A)
    issue("ext/critical-unknown.pem", "Unknown critical extension 1.3.6.1.4.1.55555.2.",
          [xb.basic_constraints(False), xb.extension("1.3.6.1.4.1.55555.2", der.null(), True)],
          0xB00B)
    issue("ext/san-other-names.pem", "SAN with otherName, directoryName, registeredID and one "
          "DNS name: only the DNS name is listed.",
          [xb.basic_constraints(False),
           xb.subject_alt_name(("other", ("1.3.6.1.4.1.311.20.2.3", der.utf8("upn@example.test"))),
                               ("dir", N("Directory Name")), ("rid", "1.2.3.4.5"),
                               ("dns", "san-other-names.example.test"))], 0xB00C,
          facts=dict(dnsNames=["san-other-names.example.test"]))
    issue("ext/duplicate-extension.pem", "Two subjectAltName extensions (RFC 5280 4.2 forbids "
          "it): refused.",
          [xb.subject_alt_name(("dns", "a.example.test")),
           xb.subject_alt_name(("dns", "b.example.test"))], 0xB00D, error_prefix=ERR_PEM_CERT,
          implementation_defined="A lenient reader may accept it and list a.example.test.")
    issue("ext/ski-long.pem", "Subject key identifier of 32 bytes (SHA-256 of the key).",
          [xb.basic_constraints(False), xb.subject_key_id(bytes(range(32)))], 0xB00E,
          facts=dict(subjectKeyId=":".join(f"{b:02X}" for b in range(32))))
