#!/usr/bin/env python3
"""Reads an HTML document on stdin and prints its element tree as JSON, as
Python's html.parser sees it, for the HTML report tests.

Output: {"doctype": text, "errors": [texts], "tree": node}, where a node is
{"tag": name, "attrs": [[name, value], ...], "children": [node or text]} and
text children have their character references already decoded. The root
node has the tag "#document".

Errors reported: input that is not valid UTF-8, an end tag that does not
close the innermost open element, elements left open at the end, a void
element written with an end tag, and markup declarations other than the
doctype."""
import json
import sys
from html.parser import HTMLParser

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "source", "track", "wbr"}


class Outline(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = {"tag": "#document", "attrs": [], "children": []}
        self.stack = [self.root]
        self.errors = []
        self.doctype = None

    def handle_starttag(self, tag, attrs):
        node = {"tag": tag, "attrs": [[k, v if v is not None else ""] for k, v in attrs],
                "children": []}
        self.stack[-1]["children"].append(node)
        if tag not in VOID:
            self.stack.append(node)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.stack.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            self.errors.append(f"end tag of void element {tag}")
            return
        if len(self.stack) < 2 or self.stack[-1]["tag"] != tag:
            self.errors.append(f"end tag {tag} closes {self.stack[-1]['tag']}")
            return
        self.stack.pop()

    def handle_data(self, data):
        children = self.stack[-1]["children"]
        if children and isinstance(children[-1], str):
            children[-1] += data
        else:
            children.append(data)

    def handle_decl(self, decl):
        if self.doctype is not None:
            self.errors.append("second doctype")
        self.doctype = decl

    def unknown_decl(self, data):
        self.errors.append(f"markup declaration {data!r}")

    def handle_pi(self, data):
        self.errors.append(f"processing instruction {data!r}")

    def handle_comment(self, data):
        self.errors.append(f"comment {data!r}")


def main():
    raw = sys.stdin.buffer.read()
    parser = Outline()
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        parser.errors.append(f"not UTF-8: {e}")
        text = raw.decode("utf-8", errors="replace")
    parser.feed(text)
    parser.close()
    for node in parser.stack[1:]:
        parser.errors.append(f"{node['tag']} left open")
    json.dump({"doctype": parser.doctype, "errors": parser.errors, "tree": parser.root},
              sys.stdout, ensure_ascii=False)


main()
