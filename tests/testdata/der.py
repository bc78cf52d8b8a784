"""Minimal DER encoder (X.690) for the fixture generators.

Only what the generators need: every function returns the complete encoding
(tag, definite shortest length, contents) of one element. Nothing here
validates its input beyond what the encoding itself requires, so the callers
can also build deliberately odd encodings (unsorted SETs, indefinite lengths).
"""

import datetime


def length(n: int) -> bytes:
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def tlv(tag: int, content: bytes) -> bytes:
    return bytes([tag]) + length(len(content)) + content


def seq(*items: bytes) -> bytes:
    return tlv(0x30, b"".join(items))


def set_of(*items: bytes, sort: bool = True) -> bytes:
    """SET OF; DER requires the elements sorted by their encodings (X.690 11.6)."""
    items = sorted(items) if sort else list(items)
    return tlv(0x31, b"".join(items))


def integer(n: int) -> bytes:
    if n == 0:
        return tlv(0x02, b"\x00")
    if n > 0:
        body = n.to_bytes((n.bit_length() + 8) // 8, "big")
    else:
        body = n.to_bytes((n + 1).bit_length() // 8 + 1, "big", signed=True)
    return tlv(0x02, body)


def integer_raw(body: bytes) -> bytes:
    """INTEGER with the given content octets, used for non-minimal serials."""
    return tlv(0x02, body)


def boolean(v: bool) -> bytes:
    return tlv(0x01, b"\xff" if v else b"\x00")


def null() -> bytes:
    return b"\x05\x00"


def oid(dotted: str) -> bytes:
    arcs = [int(a) for a in dotted.split(".")]
    first = arcs[0] * 40 + arcs[1]
    body = bytearray()
    for arc in [first] + arcs[2:]:
        chunk = [arc & 0x7F]
        arc >>= 7
        while arc:
            chunk.append(0x80 | (arc & 0x7F))
            arc >>= 7
        body.extend(reversed(chunk))
    return tlv(0x06, bytes(body))


def octet_string(b: bytes) -> bytes:
    return tlv(0x04, b)


def bit_string(b: bytes, unused: int = 0) -> bytes:
    return tlv(0x03, bytes([unused]) + b)


def utf8(s: str) -> bytes:
    return tlv(0x0C, s.encode("utf-8"))


def printable(s: str) -> bytes:
    return tlv(0x13, s.encode("ascii"))


def teletex(s: str) -> bytes:
    return tlv(0x14, s.encode("latin-1"))


def ia5(s: str) -> bytes:
    return tlv(0x16, s.encode("ascii", errors="strict"))


def bmp(s: str) -> bytes:
    return tlv(0x1E, s.encode("utf-16-be"))


def universal(s: str) -> bytes:
    return tlv(0x1C, s.encode("utf-32-be"))


PRINTABLE_CHARS = set(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?"
)


def is_printable(s: str) -> bool:
    return all(c in PRINTABLE_CHARS for c in s)


def _utc(dt: datetime.datetime) -> datetime.datetime:
    if dt.tzinfo is None:
        dt = dt.replace(tzinfo=datetime.timezone.utc)
    return dt.astimezone(datetime.timezone.utc)


def utc_time(dt: datetime.datetime) -> bytes:
    dt = _utc(dt)
    assert 1950 <= dt.year <= 2049, dt
    return tlv(0x17, dt.strftime("%y%m%d%H%M%SZ").encode())


def generalized_time(dt: datetime.datetime) -> bytes:
    dt = _utc(dt)
    return tlv(0x18, dt.strftime("%Y%m%d%H%M%SZ").encode())


def x509_time(dt: datetime.datetime) -> bytes:
    """RFC 5280 4.1.2.5: UTCTime through 2049, GeneralizedTime from 2050."""
    dt = _utc(dt)
    return utc_time(dt) if 1950 <= dt.year <= 2049 else generalized_time(dt)


def explicit(n: int, inner: bytes) -> bytes:
    return tlv(0xA0 | n, inner)


def implicit(n: int, content: bytes, constructed: bool = False) -> bytes:
    return tlv((0xA0 if constructed else 0x80) | n, content)


# --- reading, only what re-wrapping and tampering need ---------------------


def read_tlv(data: bytes, pos: int = 0):
    """Returns (tag, header_length, content_length) of the element at pos."""
    tag = data[pos]
    first = data[pos + 1]
    if first < 0x80:
        return tag, 2, first
    n = first & 0x7F
    return tag, 2 + n, int.from_bytes(data[pos + 2 : pos + 2 + n], "big")


def children(data: bytes):
    """Complete encodings of the elements inside one constructed element."""
    tag, hl, cl = read_tlv(data)
    body = data[hl : hl + cl]
    out, pos = [], 0
    while pos < len(body):
        _, h, c = read_tlv(body, pos)
        out.append(body[pos : pos + h + c])
        pos += h + c
    return out


def content(data: bytes) -> bytes:
    _, hl, cl = read_tlv(data)
    return data[hl : hl + cl]


def to_indefinite(data: bytes) -> bytes:
    """The outer constructed element re-encoded with an indefinite length (BER)."""
    tag, hl, cl = read_tlv(data)
    return bytes([tag, 0x80]) + data[hl : hl + cl] + b"\x00\x00"
