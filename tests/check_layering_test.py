#!/usr/bin/env python3
"""The layering check on small source trees: each case writes a tree of a few
modules (their CMakeLists.txt and one source each), runs
scripts/check-layering.py on it and compares its fault lines."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                     "check-layering.py")

# The tree every case starts from: base <- der <- x509, read on x509, analysis
# on read, app on analysis, shell and cli on app. It passes as it is.
BASE_TREE = {
    "src/certs/base/CMakeLists.txt": "add_library(olvanta_base STATIC bytes.cpp)\n"
                                     "target_link_libraries(olvanta_base PUBLIC OpenSSL::Crypto)\n",
    "src/certs/base/bytes.h": "#pragma once\n#include <vector>\n",
    "src/certs/der/CMakeLists.txt": "add_library(olvanta_der STATIC der.cpp)\n"
                                    "target_link_libraries(olvanta_der PUBLIC olvanta_base)\n",
    "src/certs/der/der.cpp": '#include "certs/der/der.h"\n#include "certs/base/bytes.h"\n',
    "src/certs/x509/CMakeLists.txt": "add_library(olvanta_x509 STATIC x509.cpp)\n"
                                     "target_link_libraries(olvanta_x509\n"
                                     "  PUBLIC olvanta_der  # names\n  olvanta_base)\n",
    "src/certs/x509/x509.cpp": '#include "certs/der/der.h"\n',
    "src/certs/read/CMakeLists.txt": "add_library(olvanta_read STATIC parsed.cpp)\n"
                                     "target_link_libraries(olvanta_read PUBLIC olvanta_x509)\n",
    "src/certs/read/parsed.h": '#include "certs/x509/certificate.h"\n',
    "src/certs/analysis/CMakeLists.txt": "add_library(olvanta_analysis STATIC pool.cpp)\n"
                                         "target_link_libraries(olvanta_analysis PUBLIC "
                                         "olvanta_read)\n",
    "src/certs/analysis/pool.h": '#include "certs/read/parsed.h"\n#include "certs/base/bytes.h"\n',
    "src/app/CMakeLists.txt": "add_library(olvanta_app STATIC app.cpp)\n"
                              "target_link_libraries(olvanta_app PUBLIC olvanta_analysis "
                              "Threads::Threads)\n",
    "src/app/app.h": '#include "app/host.h"\n#include "certs/analysis/pool.h"\n',
    "src/shell/CMakeLists.txt": "add_library(olvanta_gtk_shell STATIC gtk/gtk_shell.cpp)\n"
                                "target_link_libraries(olvanta_gtk_shell PUBLIC olvanta_app "
                                "PkgConfig::WEBKIT)\n"
                                "add_executable(olvanta gtk/main.cpp)\n"
                                "target_link_libraries(olvanta PRIVATE olvanta_gtk_shell)\n",
    "src/shell/gtk/gtk_shell.cpp": '#include <gtk/gtk.h>\n#include <webkit2/webkit2.h>\n'
                                   '#include "app/app.h"\n#include "shell/gtk/gtk_shell.h"\n',
    "src/cli/CMakeLists.txt": "add_executable(olvanta-cli main.cpp)\n"
                              "target_link_libraries(olvanta-cli PRIVATE olvanta_app)\n",
    "src/cli/main.cpp": '#include "app/app.h"\n#include <vector>\n',
}

# (name, files changed or added, expected fault lines; none: the check passes)
CASES = [
    ("the base tree passes", {}, []),
    ("a module includes a layer above it",
     {"src/certs/der/der.cpp": '#include "certs/x509/x509.h"\n'},
     ['src/certs/der/der.cpp:1: includes "certs/x509/x509.h": x509 is a layer above der']),
    ("analysis uses read's types without linking it",
     {"src/certs/analysis/CMakeLists.txt": "add_library(olvanta_analysis STATIC pool.cpp)\n"
                                           "target_link_libraries(olvanta_analysis PUBLIC "
                                           "olvanta_x509)\n"},
     ['src/certs/analysis/pool.h:1: includes "certs/read/parsed.h", but analysis does not link '
      "read (declare it in target_link_libraries)"]),
    ("app includes the shell",
     {"src/app/app.h": '#include "shell/shell.h"\n'},
     ['src/app/app.h:1: includes "shell/shell.h": shell is a layer above app']),
    ("the cli includes the shell",
     {"src/cli/main.cpp": '#include "shell/gtk/gtk_shell.h"\n'},
     ['src/cli/main.cpp:1: includes "shell/gtk/gtk_shell.h", but cli does not link shell '
      "(declare it in target_link_libraries)"]),
    ("a link upward is a fault even when declared",
     {"src/certs/pkcs/CMakeLists.txt": "add_library(olvanta_pkcs STATIC pkcs12.cpp)\n"
                                       "target_link_libraries(olvanta_pkcs PUBLIC olvanta_base)\n",
      "src/certs/der/CMakeLists.txt": "add_library(olvanta_der STATIC der.cpp)\n"
                                      "target_link_libraries(olvanta_der PUBLIC olvanta_base "
                                      "olvanta_pkcs)\n"},
     ["der: depends on pkcs, a layer above it",
      "x509: depends on pkcs, a layer above it"]),
    ("modules that link each other",
     {"src/certs/codec/CMakeLists.txt": "add_library(olvanta_codec STATIC pem.cpp)\n"
                                        "target_link_libraries(olvanta_codec PUBLIC olvanta_json)\n",
      "src/certs/json/CMakeLists.txt": "add_library(olvanta_json STATIC json.cpp)\n"
                                       "target_link_libraries(olvanta_json PUBLIC olvanta_codec)\n"},
     ["cycle: codec, json depend on each other"]),
    ("the library never links app",
     {"src/certs/json/CMakeLists.txt": "add_library(olvanta_json STATIC json.cpp)\n"
                                       "target_link_libraries(olvanta_json PUBLIC olvanta_app)\n"},
     ["json: depends on app, a layer above it or beside it"]),
    ("shell and cli stay apart",
     {"src/cli/CMakeLists.txt": "add_executable(olvanta-cli main.cpp)\n"
                                "target_link_libraries(olvanta-cli PRIVATE olvanta_app "
                                "olvanta_gtk_shell)\n"},
     ["cli: depends on shell, a layer above it or beside it"]),
    ("toolkit headers only in the shell",
     {"src/app/app.h": '#include <gtk/gtk.h>\n',
      "src/certs/base/bytes.h": "#include <glib.h>\n"},
     ["src/app/app.h:1: includes the toolkit header <gtk/gtk.h>; only the shell may",
      "src/certs/base/bytes.h:1: includes the toolkit header <glib.h>; only the shell may"]),
    ("an include of no module",
     {"src/certs/der/der.cpp": '#include "certs/asn1/asn1.h"\n'},
     ['src/certs/der/der.cpp:1: includes "certs/asn1/asn1.h" of no known module']),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        tree = dict(BASE_TREE)
        tree.update(files)
        for rel, text in tree.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        lines = [l for l in p.stdout.splitlines() if not l.startswith("layering: ")]
        return p.returncode, lines


class LayeringTest(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                status, lines = run(files)
                self.assertEqual(sorted(lines), sorted(expected))
                self.assertEqual(status, 1 if expected else 0)

    def test_repository_passes(self):
        p = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stdout)


if __name__ == "__main__":
    unittest.main()
