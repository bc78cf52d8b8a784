"""Shared plumbing of the fixture generators: the output registry and tool calls.

Every file written goes through Registry.file(), which records what the file
holds (its certificates in file order, its private keys, a password) and what
a reader is expected to make of it (format, notes, error). manifest.py turns
these records into manifest.json and the file table of README.md.
"""

import os
import subprocess
import tempfile

import x509build as xb


def run(args, cwd=None, input=None, env=None):
    """Runs a tool; returns its stdout bytes and fails loudly on error."""
    e = dict(os.environ, LC_ALL="C.UTF-8")
    if env:
        e.update(env)
    p = subprocess.run(args, cwd=cwd, input=input, capture_output=True, env=e)
    if p.returncode != 0:
        raise RuntimeError(
            f"{' '.join(map(str, args))} failed ({p.returncode}):\n{p.stderr.decode(errors='replace')}"
        )
    return p.stdout


class Registry:
    def __init__(self, root: str):
        self.root = root
        self.files = {}  # relative path -> record
        self.tmp = tempfile.mkdtemp(prefix="olvanta-fixtures-")

    def path(self, rel: str) -> str:
        p = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def tmpfile(self, name: str, data=None) -> str:
        p = os.path.join(self.tmp, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data.encode() if isinstance(data, str) else data)
        return p

    def file(
        self,
        rel: str,
        data,
        desc: str,
        *,
        certs=(),
        keys=(),
        fmt=None,
        notes=(),
        error=None,
        error_prefix=None,
        password=None,
        facts=None,
        without_password=None,
        implementation_defined=None,
        contains=(),
    ):
        """Writes data (bytes or str; None when a tool wrote the file already)
        and records the expectations. certs: DER encodings in the order a
        reader yields them; keys: private key objects in file order; fmt: the
        expected format ("PEM", "DER", "PKCS#7", "PKCS#12") when reading
        succeeds; error/error_prefix: the expected error text when it fails;
        without_password: the error when a password-protected file is read
        with the empty password; implementation_defined: why another reading
        is also acceptable; contains: certificates inside a file that fails."""
        assert rel not in self.files, rel
        p = self.path(rel)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
        self.files[rel] = dict(
            desc=desc,
            certs=list(certs),
            keys=list(keys),
            fmt=fmt,
            notes=list(notes),
            error=error,
            error_prefix=error_prefix,
            password=password,
            facts=facts or {},
            without_password=without_password,
            implementation_defined=implementation_defined,
            contains=list(contains),
        )
        return p

    def pem_certs(self, rel, certs, desc, keys=(), **kw):
        """A PEM file of CERTIFICATE blocks (and PKCS#8 keys after them)."""
        text = "".join(xb.cert_pem(c) for c in certs)
        text += "".join(xb.pem("PRIVATE KEY", xb.pkcs8_der(k)) for k in keys)
        return self.file(rel, text, desc, certs=certs, keys=keys, fmt="PEM", **kw)

    def der_cert(self, rel, cert, desc, **kw):
        return self.file(rel, cert, desc, certs=[cert], fmt="DER", **kw)

    def pkcs8_pem(self, rel, key, desc, **kw):
        return self.file(rel, xb.pem("PRIVATE KEY", xb.pkcs8_der(key)), desc, keys=[key],
                         fmt="PEM", **kw)


# Fixed texts of the reading side that several fixtures are made for.
NOTE_BASE64 = "Content is base64 without PEM headers; it was decoded as DER."
NOTE_LEGACY = (
    "An encrypted legacy PEM private key was found. Olvanta v1.0 cannot decrypt "
    "encrypted PEM keys; it was not loaded."
)
NOTE_PKCS8 = (
    "An encrypted PKCS#8 private key was found. Olvanta v1.0 cannot decrypt "
    "encrypted PEM keys; it was not loaded."
)
NOTE_CERTS_ONLY = "This PKCS#12 file contains certificates only, without a private key."
ERR_NO_PEM = "No readable PEM certificate or private key blocks were found"
ERR_UNRECOGNIZED = (
    "Unrecognized content. Supported: PEM, DER, PKCS#7 (.p7b) and PKCS#12 "
    "(.pfx/.p12) certificates and unencrypted private keys"
)
ERR_EMPTY = "File is empty"
ERR_PASSWORD_REQUIRED = "This PKCS#12 file is password protected. Enter its password"
ERR_PASSWORD_INCORRECT = "Incorrect password. Check the password and try again"
ERR_PEM_CERT = "A PEM certificate block cannot be parsed: "
ERR_PEM_KEY = "A PEM private key block cannot be parsed: "
ERR_PEM_PKCS7 = "A PEM PKCS#7 block cannot be parsed: "
ERR_UNSUPPORTED_KEY = "unsupported private key type "
ERR_KEY_ENCODING = "unsupported private key encoding"
ERR_NO_P7_CERTS = "The PKCS#7 file contains no certificates"


def err_p12(inner: str) -> str:
    return (
        f"The PKCS#12 file cannot be read: {inner}. Files with several private keys "
        "or unsupported encryption are not supported in v1.0"
    )


def note_ignored(label: str) -> str:
    esc = label.replace("\\", "\\\\").replace('"', '\\"')
    return f'A PEM block of type "{esc}" was ignored.'
