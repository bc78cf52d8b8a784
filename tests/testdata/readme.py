"""Refreshes the generated file table inside README.md (between the markers)."""

import os

BEGIN = "<!-- BEGIN GENERATED FILE TABLE (generate.sh) -->"
END = "<!-- END GENERATED FILE TABLE -->"


def cell(s: str) -> str:
    s = "".join(f"\\x{ord(c):02x}" if ord(c) < 0x20 and c != "\n" else c for c in s)
    return s.replace("|", "\\|").replace("\n", " ")


def reading(entry, m) -> str:
    if "format" not in entry:
        if "error" in entry:
            return "error: " + cell(entry["error"])
        if "errorPrefix" in entry:
            return "error starting: " + cell(entry["errorPrefix"]) + "…"
        return "error"
    names = [m["certificates"][i]["expect"]["subjectName"] for i in entry["certificates"]]
    parts = [entry["format"]]
    if names:
        parts.append(f"{len(names)} cert: " + ", ".join(cell(n) or "(empty)" for n in names))
    if entry["keys"]:
        descs = [m["keys"][k]["description"] for k in entry["keys"]]
        parts.append(f"{len(descs)} key: " + ", ".join(descs))
    for n in entry["notes"]:
        parts.append("note: " + cell(n))
    return " · ".join(parts)


def table(m) -> str:
    out = []
    folder = None
    for rel, e in m["files"].items():
        d = os.path.dirname(rel)
        if d != folder:
            folder = d
            out += ["", f"### {d}/", "", "| File | Content | Password | Reading (format · certificates · keys · notes, or error) |",
                    "|---|---|---|---|"]
        pw = e.get("password")
        pw = "" if pw is None else ("(empty)" if pw == "" else f"`{pw}`")
        out.append(f"| `{os.path.basename(rel)}` | {cell(e['description'])} | {pw} | {reading(e, m)} |")
    return "\n".join(out) + "\n"


def update(m, path):
    text = open(path, encoding="utf-8").read()
    head, _, rest = text.partition(BEGIN)
    _, _, tail = rest.partition(END)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + table(m) + "\n" + END + tail)
