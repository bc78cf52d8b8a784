#!/usr/bin/env python3
"""Writes python_indent.json: Python's own indented JSON of a nested sample.

The sample avoids the characters that the HTML-safe writer escapes and
Python does not ("<", ">", "&", U+2028, U+2029) so both must agree byte for byte.
"""
import json
import os

sample = {
    "tool": "Olvanta 1.0.1",
    "generatedAt": "2025-03-07T09:05:59Z",
    "expiringSoonDays": 30,
    "negative": -3,
    "big": 9223372036854775807,
    "ratio": 1.5,
    "huge": 1e300,
    "flags": [True, False, None],
    "counts": {},
    "files": [],
    "text": "quote \" backslash \\ controls \b\f\n\r\t\x01\x1f del \x7f slash / é € 😀",
    "nested": [[], {}, [[1, [2, []]]], {"a": {"b": {"c": []}}}],
    "list": [{"id": "a", "notes": []}, {"id": "b", "notes": ["one", "two"]}],
}

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "python_indent.json"), "w", encoding="utf-8", newline="\n") as f:
    f.write(json.dumps(sample, indent=2, ensure_ascii=False) + "\n")
