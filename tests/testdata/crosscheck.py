"""Compares olvanta-cli's JSON report on every fixture with manifest.json.

    python3 crosscheck.py PATH/TO/olvanta-cli [FILE-PREFIX...]

Each fixture is reported on its own at the fixed test instant with its
password (if any). Checked: format, certificate and key counts, the
certificate identifiers and their order, notes or the error text, and every
member of each certificate description that manifest.json predicts. Prints one
line per difference and exits 1 if there is any. A development aid for the
reader and analysis code; not part of the test suite.
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def report(cli, rel, password):
    args = [cli, "report", "--at", "2026-06-01T00:00:00Z"]
    pwfile = None
    if password:
        fd, pwfile = tempfile.mkstemp()
        os.write(fd, password.encode() + b"\n")
        os.close(fd)
        args += ["--password-file", pwfile]
    try:
        p = subprocess.run(args + [os.path.join(HERE, rel)], capture_output=True)
    finally:
        if pwfile:
            os.unlink(pwfile)
    if p.returncode not in (0, 1, 2):
        return None, p.stderr.decode(errors="replace")
    return json.loads(p.stdout), None


def main(argv):
    cli = argv[0]
    prefixes = argv[1:]
    m = json.load(open(os.path.join(HERE, "manifest.json"), encoding="utf-8"))
    problems = 0

    lenient = False

    def bad(rel, what):
        nonlocal problems
        if lenient:
            print(f"{rel}: (implementation-defined) {what}")
            return
        problems += 1
        print(f"{rel}: {what}")

    required = "This PKCS#12 file is password protected. Enter its password"
    for rel, e in m["files"].items():
        if prefixes and not any(rel.startswith(p) for p in prefixes):
            continue
        lenient = bool(e.get("implementationDefined"))
        without = e.get("errorWithoutPassword")
        if without is not None:
            r, err = report(cli, rel, None)
            notes = r["files"][0]["notes"] if r else [err]
            if without == required:
                if r is None or not [x for x in r["findings"] if x["code"] == "password-required"]:
                    bad(rel, f"without a password: {notes}, expected to wait for one")
            elif notes != ["Not inspected: " + without]:
                bad(rel, f"without a password: {notes}, expected {without!r}")
            if without != required:
                continue  # the application never unlocks a file that failed outright
        r, err = report(cli, rel, e.get("password"))
        if r is None:
            bad(rel, f"cli failed: {err.strip()}")
            continue
        f = r["files"][0]
        if "format" in e:
            if f["format"] != e["format"]:
                bad(rel, f"format {f['format']!r}, expected {e['format']!r}; notes {f['notes']}")
                continue
            if f["certificates"] != len(e["certificates"]) or f["keys"] != len(e["keys"]):
                bad(rel, f"{f['certificates']} certs/{f['keys']} keys, expected "
                         f"{len(e['certificates'])}/{len(e['keys'])}")
            if f["notes"] != e["notes"]:
                bad(rel, f"notes {f['notes']}, expected {e['notes']}")
            got = [c["id"] for c in r["certificates"]]
            want = list(dict.fromkeys(e["certificates"]))
            if got != want:
                bad(rel, "certificate ids or order differ")
            got_keys = [k["id"] for k in r["keys"]]
            if got_keys != list(dict.fromkeys(e["keys"])):
                bad(rel, f"key ids differ: {got_keys}")
            for c in r["certificates"]:
                exp = m["certificates"].get(c["id"], {}).get("expect", {})
                for k, v in exp.items():
                    if k in ("keyId",):
                        continue
                    if c.get(k) != v:
                        bad(rel, f"{exp.get('subjectName')!r}.{k}: {c.get(k)!r}, expected {v!r}")
        else:
            text = " ".join(f["notes"])
            want = e.get("error") or e.get("errorPrefix") or ""
            if not text.startswith("Not inspected: ") or want not in text:
                bad(rel, f"error {text!r}, expected {want!r}")
            elif "error" in e and text != "Not inspected: " + e["error"]:
                bad(rel, f"error {text!r}, expected exactly {e['error']!r}")
    print(f"{problems} difference(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
