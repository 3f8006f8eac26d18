#!/usr/bin/env python3
"""Makes a long EPUB out of a shorter one: the book followed by COUNT - 1 copies of itself.

    bench/make_copies.py BOOK.epub COUNT OUT.epub

Each copy's files go to a folder "cK/" beside the package file, its manifest
ids get the prefix "cK-" and its spine follows the book's; the table of
contents stays the original's. The benchmarks use such a book to show which
costs grow with a book's length (reading_bench: a second open's first page).
"""
import posixpath
import re
import sys
import zipfile


def package_path(book):
    container = book.read('META-INF/container.xml').decode('utf-8')
    return re.search(r'full-path="([^"]+)"', container).group(1)


def copied_items(opf, copy, ncx_id):
    items = []
    for item in re.findall(r'<item\s[^>]*/>', opf):
        if re.search(r'\sid="%s"' % re.escape(ncx_id), item):
            continue
        item = re.sub(r'\sid="([^"]+)"', lambda m: ' id="c%d-%s"' % (copy, m.group(1)), item)
        item = re.sub(r'\shref="([^"]+)"', lambda m: ' href="c%d/%s"' % (copy, m.group(1)), item)
        items.append(item.replace(' properties="nav"', ''))
    return items


def copied_spine(opf, copy):
    spine = re.search(r'<spine[^>]*>(.*?)</spine>', opf, re.S).group(1)
    return [re.sub(r'idref="([^"]+)"', lambda m: 'idref="c%d-%s"' % (copy, m.group(1)), ref)
            for ref in re.findall(r'<itemref\s[^>]*/>', spine)]


def main(source, count, target):
    with zipfile.ZipFile(source) as book:
        opf_name = package_path(book)
        folder = posixpath.dirname(opf_name)
        prefix = folder + '/' if folder else ''
        opf = book.read(opf_name).decode('utf-8')
        toc = re.search(r'<spine[^>]*\stoc="([^"]+)"', opf)
        ncx_id = toc.group(1) if toc else ''
        ncx = re.search(r'<item\s[^>]*\sid="%s"[^>]*/>' % re.escape(ncx_id), opf) if ncx_id else None
        ncx_name = prefix + re.search(r'href="([^"]+)"', ncx.group(0)).group(1) if ncx else ''
        items, refs = [], []
        for copy in range(1, count):
            items += copied_items(opf, copy, ncx_id)
            refs += copied_spine(opf, copy)
        opf = opf.replace('</manifest>', '\n'.join(items) + '\n</manifest>')
        opf = opf.replace('</spine>', '\n'.join(refs) + '\n</spine>')

        entries = [info for info in book.infolist() if not info.is_dir()]
        with zipfile.ZipFile(target, 'w') as out:
            # The mimetype entry comes first and stored, as EPUB asks.
            out.writestr(zipfile.ZipInfo('mimetype'), book.read('mimetype'), zipfile.ZIP_STORED)
            for info in entries:
                if info.filename == 'mimetype':
                    continue
                data = opf.encode('utf-8') if info.filename == opf_name else book.read(info)
                out.writestr(info.filename, data, zipfile.ZIP_DEFLATED)
            for copy in range(1, count):
                for info in entries:
                    name = info.filename
                    if (not name.startswith(prefix) or name.startswith('META-INF/') or
                            name in (opf_name, ncx_name, 'mimetype')):
                        continue
                    out.writestr('%sc%d/%s' % (prefix, copy, name[len(prefix):]), book.read(info),
                                 zipfile.ZIP_DEFLATED)


if __name__ == '__main__':
    if len(sys.argv) != 4 or not sys.argv[2].isdigit() or int(sys.argv[2]) < 1:
        sys.exit('usage: make_copies.py BOOK.epub COUNT OUT.epub')
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
