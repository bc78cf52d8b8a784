"""Certificates with object identifiers whose arcs are far longer than any real one.

    python3 long_oid_arcs.py OUTDIR

writes
  long-arc-eku.der   a self-signed Ed25519 certificate whose extended-key-usage
                     extension holds the purpose 2.25.<arc of 100 KiB>
  long-arc-name.der  a self-signed Ed25519 certificate whose subject and issuer
                     hold an attribute of type 2.25.<arc of 40 KiB>
  uuid-arcs.der      a self-signed Ed25519 certificate with 128-bit UUID arcs
                     (2.25.<uuid>) as an extended-key-usage purpose and as a name
                     attribute type; the largest arcs real certificates carry

An arc of n bytes is the largest value that fits: n-1 bytes 0xff and a final
0x7f. The readers refuse arcs of more than 32 bytes (224 bits) as malformed;
the two long ones must be refused, uuid-arcs.der must read and print its arcs
exactly.
"""

import os
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import der  # noqa: E402
import x509build as xb  # noqa: E402

# A fixed UUID, so that the expected text is stable.
UUID = uuid.UUID("f81d4fae-7dec-11d0-a765-00a0c91e6bf6")
UUID_OID = f"2.25.{UUID.int}"


def long_arc_oid_tlv(arc_bytes: int) -> bytes:
    """2.25.<arc of arc_bytes encoded bytes> as a complete OBJECT IDENTIFIER."""
    contents = b"\x69" + b"\xff" * (arc_bytes - 1) + b"\x7f"
    return der.tlv(0x06, contents)


def self_signed(subject: bytes, extensions) -> bytes:
    key = xb.gen_ed25519()
    return xb.certificate(subject=subject, key=key, extensions=extensions)


def eku_with(oid_tlv: bytes) -> bytes:
    return xb.extension("2.5.29.37", der.seq(oid_tlv))


def name_with(oid_tlv: bytes) -> bytes:
    return der.seq(
        der.set_of(der.seq(oid_tlv, der.utf8("crafted"))),
        der.set_of(xb.atv("CN", "Long arc")),
    )


def main() -> None:
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        "long-arc-eku.der": self_signed(
            xb.name(("CN", "Long arc in EKU")), [eku_with(long_arc_oid_tlv(100 * 1024))]
        ),
        "long-arc-name.der": self_signed(name_with(long_arc_oid_tlv(40 * 1024)), []),
        "uuid-arcs.der": self_signed(
            der.seq(
                der.set_of(der.seq(der.oid(UUID_OID), der.utf8("uuid"))),
                der.set_of(xb.atv("CN", "UUID arcs")),
            ),
            [eku_with(der.oid(UUID_OID))],
        ),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(UUID_OID)


if __name__ == "__main__":
    main()
