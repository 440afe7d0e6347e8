#!/usr/bin/env python3
"""Prints how many fonts, images, forms, patterns, shadings and graphics
states a PDF file holds, read through qpdf --json, one "kind count" line
each, so that two files can be compared kind by kind.

    resources.py FILE
"""
import json
import subprocess
import sys

KINDS = ("/Font", "/Image", "/Form", "/Pattern", "/Shading", "/ExtGState")


def main():
    args = ["qpdf", "--json", "--json-key=qpdf", sys.argv[1]]
    objects = json.loads(subprocess.run(args, capture_output=True, check=False).stdout)
    counts = dict.fromkeys(KINDS, 0)
    for value in objects["qpdf"][1].values():
        body = value.get("value") if "value" in value else value.get("stream", {}).get("dict")
        if not isinstance(body, dict):
            continue
        kind = body.get("/Type")
        if body.get("/Subtype") in ("/Image", "/Form") and kind in ("/XObject", None):
            kind = body["/Subtype"]
        if body.get("/PatternType") is not None:
            kind = "/Pattern"
        if body.get("/ShadingType") is not None:
            kind = "/Shading"
        if kind in counts:
            counts[kind] += 1
    for kind in KINDS:
        print(kind, counts[kind])


if __name__ == "__main__":
    main()
