#!/usr/bin/env python3
"""Compares what the kept pages of a source PDF carry with what an output
file holds, both read through qpdf --json: each kept page's annotations by
subtype and where its links lead, the outline's titles and targets, the form
fields' names and values, every page's label, and the named destinations.

    carried.py SOURCE OUTPUT FIRST LAST

FIRST..LAST (counted from 1) are the deleted pages. A link or outline item
that led to a deleted page is expected to be gone (an item with kept items
below it stays without a target), and so is a named destination; every
other named destination that leads to a kept page stays. Prints each
difference and exits 1 when there is one.
"""
import json
import re
import subprocess
import sys

REF = re.compile(r"^(\d+) (\d+) R$")


class Document:
    def __init__(self, path):
        keys = ["qpdf", "pages", "outlines", "acroform", "pagelabels"]
        args = ["qpdf", "--json"] + ["--json-key=" + k for k in keys] + [path]
        data = json.loads(subprocess.run(args, capture_output=True, check=False).stdout)
        self.objects = {}
        for key, value in data["qpdf"][1].items():
            if key.startswith("obj:"):
                body = value.get("value", value.get("stream", {}).get("dict"))
                self.objects[key[4:]] = body
        self.trailer = data["qpdf"][1].get("trailer", {}).get("value", {})
        self.pages = [page["object"] for page in data["pages"]]
        self.index = {ref: i for i, ref in enumerate(self.pages)}
        self.outlines = data.get("outlines", [])
        self.fields = data.get("acroform", {}).get("fields", [])
        self.labels = data.get("pagelabels", [])
        self.names = None

    def get(self, value):
        seen = 0
        while isinstance(value, str) and REF.match(value) and seen < 8:
            value = self.objects.get(value)
            seen += 1
        return value

    def catalog(self):
        return self.get(self.trailer.get("/Root")) or {}

    def named(self, name):
        return self.all_names().get(name)

    def all_names(self):
        if self.names is None:
            self.names = {}
            catalog = self.catalog()
            tree = self.get((self.get(catalog.get("/Names")) or {}).get("/Dests"))
            self.walk(tree, 0)
            for key, value in (self.get(catalog.get("/Dests")) or {}).items():
                self.names.setdefault(key[1:], value)
        return self.names

    def walk(self, node, depth):
        node = self.get(node)
        if not isinstance(node, dict) or depth > 32:
            return
        pairs = self.get(node.get("/Names")) or []
        for i in range(0, len(pairs) - 1, 2):
            self.names.setdefault(text(pairs[i]), pairs[i + 1])
        for kid in self.get(node.get("/Kids")) or []:
            self.walk(kid, depth + 1)

    def target(self, destination, depth=0):
        """The page index a destination leads to, or None."""
        destination = self.get(destination)
        if depth > 4 or destination is None:
            return None
        if isinstance(destination, str) and destination.startswith("/"):
            return self.target(self.named(destination[1:]), depth + 1)
        if isinstance(destination, str):
            return self.target(self.named(text(destination)), depth + 1)
        if isinstance(destination, dict):
            return self.target(destination.get("/D"), depth + 1)
        if isinstance(destination, list) and destination:
            return self.index.get(destination[0])
        return None

    def link_target(self, annotation):
        if "/Dest" in annotation:
            return self.target(annotation["/Dest"])
        action = self.get(annotation.get("/A")) or {}
        if action.get("/S") == "/GoTo":
            return self.target(action.get("/D"))
        return None

    def annotations(self, page):
        """(subtype, link target) of each annotation, and the links' popups."""
        found = []
        for item in self.get(self.get(self.pages[page]).get("/Annots")) or []:
            annotation = self.get(item) or {}
            subtype = annotation.get("/Subtype")
            target = self.link_target(annotation) if subtype == "/Link" else None
            found.append((item, subtype, target, annotation.get("/Popup"), annotation))
        return found

    def label(self, page):
        ranges = [r for r in self.labels if r["index"] <= page]
        if not ranges:
            return str(page + 1) if self.labels else None
        start = max(ranges, key=lambda r: r["index"])
        entry = start["label"]
        number = int(entry.get("/St", 1)) + page - start["index"]
        style = entry.get("/S")
        shown = {"/D": str(number), "/R": roman(number).upper(), "/r": roman(number),
                 "/A": letters(number).upper(), "/a": letters(number)}.get(style, "")
        return text(entry.get("/P", "u:")) + shown


def text(value):
    return value[2:] if isinstance(value, str) and value[:2] in ("u:", "b:") else value


def roman(n):
    table = [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
             (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]
    out = ""
    for value, letter in table:
        while n >= value:
            out += letter
            n -= value
    return out


def letters(n):
    return chr(ord("a") + (n - 1) % 26) * ((n - 1) // 26 + 1)


def outline(doc, items, mapping, depth=0):
    """(depth, title, target) of each item, targets mapped through `mapping`."""
    flat = []
    for item in items:
        target = item.get("destpageposfrom1")
        target = None if target is None else mapping(target - 1)
        flat.append((depth, item["title"], target, len(item.get("kids", []))))
        flat += outline(doc, item.get("kids", []), mapping, depth + 1)
    return flat


def expected_outline(items, kept, new, depth=0):
    flat = []
    for item in items:
        below = expected_outline(item.get("kids", []), kept, new, depth + 1)
        target = item.get("destpageposfrom1")
        deleted = target is not None and (target - 1) not in kept
        if deleted and not below:
            continue
        mapped = None if target is None or deleted else new[target - 1]
        children = sum(1 for entry in below if entry[0] == depth + 1)
        flat.append((depth, item["title"], mapped, children))
        flat += below
    return flat


def main():
    source, output = Document(sys.argv[1]), Document(sys.argv[2])
    first, last = int(sys.argv[3]) - 1, int(sys.argv[4]) - 1
    kept = [p for p in range(len(source.pages)) if not first <= p <= last]
    new = {p: i for i, p in enumerate(kept)}
    problems = []
    if len(output.pages) != len(kept):
        problems.append(f"pages: {len(output.pages)} written, {len(kept)} kept")
        kept = kept[: len(output.pages)]
    for p in kept:
        o = new[p]
        wanted = source.annotations(p)
        dropped = {item for item, kind, target, popup, _ in wanted
                   if kind == "/Link" and target is not None and target not in new}
        dropped |= {popup for item, kind, target, popup, _ in wanted
                    if item in dropped and popup is not None}
        wanted = [(kind, None if target is None else new[target])
                  for item, kind, target, popup, annotation in wanted
                  if item not in dropped and annotation.get("/Parent") not in dropped]
        got = [(kind, target) for _, kind, target, _, _ in output.annotations(o)]
        if sorted(map(str, wanted)) != sorted(map(str, got)):
            problems.append(f"page {p + 1}: annotations {got}, expected {wanted}")
        if source.label(p) != output.label(o):
            problems.append(f"page {p + 1}: label {output.label(o)!r}, "
                            f"expected {source.label(p)!r}")
    want = expected_outline(source.outlines, set(kept), new)
    got = outline(output, output.outlines, lambda i: i)
    if want != got:
        problems.append(f"outline {got}, expected {want}")
    kept_fields = sorted((f["fullname"], str(f["value"]), new[f["pageposfrom1"] - 1])
                         for f in source.fields if f["pageposfrom1"] - 1 in new)
    got_fields = sorted((f["fullname"], str(f["value"]), f["pageposfrom1"] - 1)
                        for f in output.fields)
    if kept_fields != got_fields:
        problems.append(f"fields {got_fields}, expected {kept_fields}")
    # Every named destination that leads to a kept page stays, used or not;
    # the others go.
    want_names = {}
    for name in source.all_names():
        target = source.target(source.named(name))
        if target in new:
            want_names[name] = new[target]
    got_names = {name: output.target(output.named(name)) for name in output.all_names()}
    if want_names != got_names:
        problems.append(f"named destinations {sorted(got_names.items())}, "
                        f"expected {sorted(want_names.items())}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
