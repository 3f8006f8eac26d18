#!/usr/bin/env python3
"""Writes an EPUB whose one chapter is a single <p> of many characters.

For reading_bench: a paragraph far longer than a reading position can count
into (99,999 elements), as converted books that put a chapter in one <p>
make. The text is a Chinese sentence of 18 characters repeated; --latin uses
English words instead, --br-every N puts a <br/> after every N sentences.

    bench/make_long_paragraph_epub.py [--characters 2000000] [--latin] [--br-every N] OUT.epub
"""
import argparse
import zipfile

CHINESE = "他走了很远的路，路上看见许多山和河。"
LATIN = "He walked a long way and saw many hills. "

CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
"""

OPF = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>One paragraph</dc:title>
<dc:identifier id="id">long-paragraph</dc:identifier><dc:language>zh</dc:language></metadata>
<manifest><item id="c0" href="Text/c0.xhtml" media-type="application/xhtml+xml"/></manifest>
<spine><itemref idref="c0"/></spine>
</package>
"""


def paragraph(characters, sentence, br_every):
    parts = []
    made = 0
    count = 0
    while made < characters:
        piece = sentence[: characters - made]
        parts.append(piece)
        made += len(piece)
        count += 1
        if br_every and count % br_every == 0 and made < characters:
            parts.append("<br/>")
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out")
    parser.add_argument("--characters", type=int, default=2000000)
    parser.add_argument("--latin", action="store_true")
    parser.add_argument("--br-every", type=int, default=0)
    args = parser.parse_args()
    text = paragraph(args.characters, LATIN if args.latin else CHINESE, args.br_every)
    chapter = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>p</title></head>\n'
               "<body><p>" + text + "</p></body></html>\n")
    with zipfile.ZipFile(args.out, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", CONTAINER, zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf", OPF, zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/Text/c0.xhtml", chapter, zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    main()
