#!/usr/bin/env python3
"""Packs a folder of XHTML pages (a book's HTML edition) into an EPUB for the benchmarks.

    bench/make_html_epub.py [--one-file] FOLDER OUT.epub

The pages are read in the order their <link rel="next"> links give, starting
at index.html or index.LANG.html (else in name order); every other file of
the folder (pictures, style sheets) goes into the book beside them. With
--one-file the bodies of all pages are joined into one content file, the
shape of a book whose whole text is one large file.

For example, the Chinese and Japanese editions of the Debian Administrator's
Handbook (Debian package debian-handbook; `apt-get download debian-handbook`,
then `dpkg -x`): its zh-CN folder gives a picture-heavy Chinese book
(129 pages, 66 screenshots and diagrams), its ja-JP folder with --one-file one
content file of about 2.6 MB of Japanese text. The Japanese Debian Reference
(package debian-reference-ja, /usr/share/debian-reference) with --one-file
gives one content file of about 2.4 MB with large tables, <pre> blocks and
many links.
"""
import html
import os
import re
import sys
import zipfile

MEDIA = {'.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.gif': 'image/gif',
         '.svg': 'image/svg+xml', '.css': 'text/css', '.html': 'application/xhtml+xml',
         '.xhtml': 'application/xhtml+xml'}


def reading_order(folder):
    pages = sorted(name for name in os.listdir(folder) if name.endswith(('.html', '.xhtml')))
    order, seen = [], set()
    # index.html, or a language's index.LANG.html.
    page = next((name for name in pages if re.fullmatch(r'index(\.[\w-]+)?\.x?html', name)), None)
    while page and page not in seen and page in pages:
        seen.add(page)
        order.append(page)
        with open(os.path.join(folder, page), encoding='utf-8') as f:
            found = re.search(r'<link rel="next" href="([^"#]+)"', f.read())
        page = found.group(1) if found else None
    return order + [name for name in pages if name not in seen]


def title_of(text, fallback):
    found = re.search(r'<title[^>]*>(.*?)</title>', text, re.S)
    return html.unescape(re.sub(r'<[^>]+>', '', found.group(1))).strip() if found else fallback


def joined(folder, pages):
    bodies = []
    for page in pages:
        with open(os.path.join(folder, page), encoding='utf-8') as f:
            text = f.read()
        body = re.search(r'<body[^>]*>(.*)</body>', text, re.S)
        bodies.append(body.group(1) if body else '')
    with open(os.path.join(folder, pages[0]), encoding='utf-8') as f:
        head = re.search(r'^(.*?<body[^>]*>)', f.read(), re.S).group(1)
    return head + '\n'.join(bodies) + '</body></html>'


def main(folder, target, one_file):
    pages = reading_order(folder)
    with open(os.path.join(folder, pages[0]), encoding='utf-8') as f:
        book_title = title_of(f.read(), os.path.basename(folder.rstrip('/')))
    content = {}
    if one_file:
        content['book.html'] = joined(folder, pages).encode('utf-8')
        spine = ['book.html']
    else:
        spine = pages
    files = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            path = os.path.relpath(os.path.join(root, name), folder)
            if os.path.splitext(name)[1].lower() in MEDIA and not (one_file and path in pages):
                files.append(path)
    files += list(content)
    ids = {path: 'f%d' % i for i, path in enumerate(sorted(set(files)))}
    manifest = ['<item id="%s" href="%s" media-type="%s"/>' % (ids[p], html.escape(p), MEDIA[os.path.splitext(p)[1].lower()])
                for p in sorted(ids)]
    manifest.append('<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>')
    points = []
    for i, page in enumerate(spine):
        text = content[page].decode('utf-8') if page in content else open(os.path.join(folder, page), encoding='utf-8').read()
        points.append('<navPoint id="p%d" playOrder="%d"><navLabel><text>%s</text></navLabel><content src="%s"/></navPoint>'
                      % (i, i + 1, html.escape(title_of(text, page)), html.escape(page)))
    opf = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>%s</dc:title>'
           '<dc:identifier id="id">%s</dc:identifier><dc:language>und</dc:language></metadata>'
           '<manifest>%s</manifest><spine toc="ncx">%s</spine></package>'
           % (html.escape(book_title), html.escape(os.path.basename(target)), '\n'.join(manifest),
              ''.join('<itemref idref="%s"/>' % ids[p] for p in spine)))
    ncx = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><head/>'
           '<docTitle><text>%s</text></docTitle><navMap>%s</navMap></ncx>' % (html.escape(book_title), ''.join(points)))
    container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    with zipfile.ZipFile(target, 'w') as out:
        # The mimetype entry comes first and stored, as EPUB asks.
        out.writestr(zipfile.ZipInfo('mimetype'), b'application/epub+zip', zipfile.ZIP_STORED)
        out.writestr('META-INF/container.xml', container, zipfile.ZIP_DEFLATED)
        out.writestr('OEBPS/content.opf', opf, zipfile.ZIP_DEFLATED)
        out.writestr('OEBPS/toc.ncx', ncx, zipfile.ZIP_DEFLATED)
        for path in sorted(ids):
            data = content[path] if path in content else open(os.path.join(folder, path), 'rb').read()
            out.writestr('OEBPS/' + path, data, zipfile.ZIP_DEFLATED)


if __name__ == '__main__':
    arguments = sys.argv[1:]
    one = '--one-file' in arguments
    arguments = [a for a in arguments if a != '--one-file']
    if len(arguments) != 2 or not os.path.isdir(arguments[0]):
        sys.exit('usage: make_html_epub.py [--one-file] FOLDER OUT.epub')
    main(arguments[0], arguments[1], one)
