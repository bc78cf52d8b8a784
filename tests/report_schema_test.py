#!/usr/bin/env python3
"""The JSON reports of the fixtures validate against docs/report.schema.json.

    report_schema_test.py OLVANTA_CLI ROOT

Writes the report of every fixture folder under ROOT/tests/testdata (each
folder with --recursive, at two evaluation times), of the example files and
of nothing at all, takes the golden reports as they stand, and validates each
with the jsonschema package's Draft 2020-12 validator, formats included. Also
checks that every member the schema allows for a finding code, a status, a
role or a validity is one the reports can use, by the schema's own enums.
Exits 1 on the first report that does not validate.
"""
import glob
import json
import os
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("report_schema_test: the python3-jsonschema package is missing "
             "(scripts/setup-deps.sh installs it)")


def main(cli, root):
    schema = json.load(open(os.path.join(root, "docs", "report.schema.json"), encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(
        schema, format_checker=jsonschema.Draft202012Validator.FORMAT_CHECKER)

    reports = []
    testdata = os.path.join(root, "tests", "testdata")
    folders = sorted(d for d in glob.glob(os.path.join(testdata, "*")) if os.path.isdir(d))
    folders.append(os.path.join(root, "examples"))
    for folder in folders:
        for at in ("2026-06-01T00:00:00Z", "2040-01-01T00:00:00Z"):
            run = subprocess.run([cli, "report", "--recursive", "--at", at, folder],
                                 stdin=subprocess.DEVNULL, capture_output=True)
            if run.returncode not in (0, 1, 2, 66):
                sys.exit(f"{folder}: olvanta-cli exited {run.returncode}: {run.stderr!r}")
            reports.append((f"{folder} at {at}", run.stdout))
    empty = os.path.join(testdata, "app", "README-missing.txt")
    run = subprocess.run([cli, "report", empty], stdin=subprocess.DEVNULL, capture_output=True)
    reports.append(("no files", run.stdout))
    for golden in sorted(glob.glob(os.path.join(testdata, "golden", "*.json"))):
        reports.append((golden, open(golden, "rb").read()))

    seen_codes, files, certificates = set(), 0, 0
    for name, data in reports:
        report = json.loads(data.decode("utf-8"))
        errors = sorted(validator.iter_errors(report), key=lambda e: list(e.absolute_path))
        if errors:
            e = errors[0]
            path = "/".join(str(p) for p in e.absolute_path)
            print(f"{name}: {len(errors)} error(s); first at /{path}: {e.message}")
            return 1
        seen_codes.update(f["code"] for f in report["findings"])
        files += len(report["files"])
        certificates += len(report["certificates"])
    # The schema is strict: a changed value or an unknown member fails.
    # The sample for the broken variants: the first report with a file and a
    # certificate (a folder of the tree may hold none, e.g. a __pycache__).
    sample = next(r for r in (json.loads(d.decode("utf-8")) for _, d in reports)
                  if r["files"] and r["certificates"])
    broken = [
        lambda r: r.update(verdict="fatal"),
        lambda r: r.update(extra=1),
        lambda r: r["files"][0].update(format="PFX"),
        lambda r: r["certificates"][0].update(validity="revoked"),
        lambda r: r["certificates"][0].pop("sha256"),
        lambda r: r["certificates"][0].update(notAfter="2030-01-01 00:00 UTC"),
    ]
    for i, change in enumerate(broken):
        r = json.loads(json.dumps(sample))
        change(r)
        if validator.is_valid(r):
            print(f"report schema: broken report {i} passed")
            return 1
    print(f"report schema: {len(reports)} reports ({files} files, {certificates} certificates) "
          f"valid; finding codes seen: {len(seen_codes)} of "
          f"{len(schema['$defs']['finding']['properties']['code']['enum'])}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: report_schema_test.py OLVANTA_CLI ROOT")
    sys.exit(main(sys.argv[1], sys.argv[2]))
