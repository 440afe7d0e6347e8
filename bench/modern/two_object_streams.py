#!/usr/bin/env python3
"""Writes a small file whose page dictionaries fill one large object stream
and their resources another, so that every page reads from both:
    python3 two_object_streams.py OUT [PAGES] [PAD_BYTES]
A reader that cannot keep both decoded streams decodes them again for every
page."""
import sys
import zlib

out = sys.argv[1]
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
pad = int(sys.argv[3]) if len(sys.argv) > 3 else 4500

# 1 catalog, 2 pages node, 3 font, 4 content; pages 10.., resources after.
first_page = 10
first_res = first_page + pages
page_objs = {}
res_objs = {}
for i in range(pages):
    page_objs[first_page + i] = (
        f"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
        f"/Resources {first_res + i} 0 R/PieceInfo<</Pad({'x' * pad})>>>>")
    res_objs[first_res + i] = f"<</Font<</F1 3 0 R>>/Pad({'y' * pad})>>"

body = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
offsets = {}


def put(n, text):
    offsets[n] = len(body)
    body.extend(f"{n} 0 obj\n".encode() + text + b"\nendobj\n")


kids = " ".join(f"{n} 0 R" for n in page_objs)
put(1, b"<</Type/Catalog/Pages 2 0 R>>")
put(2, f"<</Type/Pages/Kids[{kids}]/Count {pages}>>".encode())
put(3, b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")
content = b"BT /F1 12 Tf 20 100 Td (page) Tj ET"
put(4, b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream")

packed = {}
for stream_no, objs in ((first_res + pages, page_objs), (first_res + pages + 1, res_objs)):
    header, data = [], bytearray()
    for index, (n, text) in enumerate(objs.items()):
        header.append(f"{n} {len(data)}")
        data.extend(text.encode() + b"\n")
        packed[n] = (stream_no, index)
    head = (" ".join(header) + " ").encode()
    raw = zlib.compress(head + bytes(data), 9)
    put(stream_no, b"<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>stream\n"
        % (len(objs), len(head), len(raw)) + raw + b"\nendstream")

xref_no = first_res + pages + 2
size = xref_no + 1
rows = bytearray()
xref_offset = len(body)
for n in range(size):
    if n in offsets:
        rows.extend(b"\x01" + offsets[n].to_bytes(4, "big") + b"\x00\x00")
    elif n == xref_no:
        rows.extend(b"\x01" + xref_offset.to_bytes(4, "big") + b"\x00\x00")
    elif n in packed:
        s, i = packed[n]
        rows.extend(b"\x02" + s.to_bytes(4, "big") + i.to_bytes(2, "big"))
    else:
        rows.extend(b"\x00" * 7)
raw = zlib.compress(bytes(rows))
body.extend(f"{xref_no} 0 obj\n<</Type/XRef/Size {size}/W[1 4 2]/Root 1 0 R/Filter/FlateDecode/Length {len(raw)}>>stream\n".encode()
            + raw + b"\nendstream\nendobj\n")
body.extend(f"startxref\n{xref_offset}\n%%EOF\n".encode())
open(out, "wb").write(body)
