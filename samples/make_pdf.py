#!/usr/bin/env python3
"""Writes PDF 1.4 files with a classic cross-reference table.

  make_pdf.py text  OUT [PAGES]          pages of visible text (the sample)
  make_pdf.py image OUT PAGES MEGABYTES  pages that each draw a large image

The image data is random bytes, so nothing compresses it; the files are
meant for measuring, not for looking at.
"""
import os
import sys


class Writer:
    def __init__(self, path):
        self.out = open(path, "wb")
        self.offsets = {}
        self.pos = 0
        self.put(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")

    def put(self, data):
        self.out.write(data)
        self.pos += len(data)

    def obj(self, n, body, stream=None):
        self.offsets[n] = self.pos
        self.put(b"%d 0 obj\n" % n)
        if stream is None:
            self.put(body + b"\nendobj\n")
        else:
            self.put(body + b"\nstream\n")
            if callable(stream):
                stream(self)
            else:
                self.put(stream)
            self.put(b"\nendstream\nendobj\n")

    def finish(self, root, info):
        size = max(self.offsets) + 1
        xref = self.pos
        lines = [b"xref\n0 %d\n" % size, b"0000000000 65535 f \n"]
        for n in range(1, size):
            if n in self.offsets:
                lines.append(b"%010d 00000 n \n" % self.offsets[n])
            else:
                lines.append(b"0000000000 00001 f \n")
        self.put(b"".join(lines))
        self.put(b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                 % (size, root, info, xref))
        self.out.close()


def info_object(w, n, title):
    w.obj(n, b"<< /Title (%s) /Author (pdf-excisor) /Producer (make_pdf.py) "
             b"/CreationDate (D:20261213090000+09'00') >>" % title)


def text_pages(path, pages):
    w = Writer(path)
    # 1 catalog, 2 page tree root, 3 font, 4 info, then page + content pairs.
    first = 5
    kids = []
    for i in range(pages):
        page, content = first + 2 * i, first + 2 * i + 1
        kids.append(page)
        text = b"BT /F1 36 Tf 72 700 Td (Page %d) Tj 0 -48 Td /F1 14 Tf (of %d pages) Tj ET" % (i + 1, pages)
        w.obj(content, b"<< /Length %d >>" % len(text), text)
        w.obj(page, b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R >>" % (2, content))
    w.obj(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    info_object(w, 4, b"Sample document")
    kid_refs = b" ".join(b"%d 0 R" % k for k in kids)
    w.obj(2, b"<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] "
             b"/Resources << /Font << /F1 3 0 R >> >> >>" % (kid_refs, pages))
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    w.finish(1, 4)


def image_pages(path, pages, megabytes):
    w = Writer(path)
    per_page = megabytes * 1024 * 1024 // pages
    side = int(per_page ** 0.5) // 3 * 3 or 3
    width = side // 3
    height = per_page // (width * 3)
    length = width * height * 3
    first = 4
    kids = []
    chunk = os.urandom(1 << 20)
    for i in range(pages):
        page, content, image = first + 3 * i, first + 3 * i + 1, first + 3 * i + 2

        def data(wr, length=length):
            left = length
            while left > 0:
                n = min(left, len(chunk))
                wr.put(chunk[:n])
                left -= n

        w.obj(image, b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Length %d >>" % (width, height, length), data)
        text = b"q 612 0 0 792 0 0 cm /Im%d Do Q" % i
        w.obj(content, b"<< /Length %d >>" % len(text), text)
        w.obj(page, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                    b"/Resources << /XObject << /Im%d %d 0 R >> >> >>" % (content, i, image))
        kids.append(page)
    info_object(w, 3, b"Image document")
    w.obj(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
    w.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    w.finish(1, 3)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    kind, out = argv[1], argv[2]
    if kind == "text":
        text_pages(out, int(argv[3]) if len(argv) > 3 else 5)
    elif kind == "image":
        image_pages(out, int(argv[3]), int(argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
