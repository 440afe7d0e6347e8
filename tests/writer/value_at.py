#!/usr/bin/env python3
"""Prints the value at a path of a PDF file as qpdf --json reads it, every
reference on the way followed: a key ("/Root") or an array index ("0") per
step, a stream standing for its dictionary. Prints null where the path
leads nowhere.

    value_at.py FILE /Root/AF/0/EF/F
"""
import json
import re
import subprocess
import sys

REF = re.compile(r"^\d+ \d+ R$")


def main():
    args = ["qpdf", "--json", "--json-key=qpdf", sys.argv[1]]
    objects = json.loads(subprocess.run(args, capture_output=True, check=False).stdout)["qpdf"][1]

    def get(value):
        for _ in range(8):
            if not (isinstance(value, str) and REF.match(value)):
                break
            body = objects.get("obj:" + value, {})
            value = body.get("value", body.get("stream", {}).get("dict"))
        return value

    value = objects.get("trailer", {}).get("value")
    for step in sys.argv[2].split("/")[1:]:
        value = get(value)
        if isinstance(value, list) and step.isdigit() and int(step) < len(value):
            value = value[int(step)]
        elif isinstance(value, dict):
            value = value.get("/" + step)
        else:
            value = None
    print(json.dumps(get(value), sort_keys=True))


if __name__ == "__main__":
    sys.exit(main())
