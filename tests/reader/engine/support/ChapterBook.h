/*
 * Builds an EPUB from generated text and writes it to a path, so a test can choose how many
 * chapters and paragraphs it gets. One loop adds each chapter's XHTML to the zip and extends the
 * manifest, the spine and the navigation points under the same id. The package document and the
 * table of contents are added after the loop, as they need those three strings complete.
 */
#pragma once

#include "tests/support/SourceFiles.h"
#include "tests/support/ZipFixture.h"

#include <string>
#include "tests/support/SourceFiles.h"

// An EPUB of `chapters` chapters with a table of contents, each chapter a
// heading and `paragraphs` paragraphs of English and Chinese text, so that
// every chapter fills several pages.
inline std::string chapterEpub(const std::string& path, int chapters = 3, int paragraphs = 40)
{
    const std::string sentence = "Reading goes on, page after page, until the chapter ends. ";
    const std::string chinese = "他走了很远的路，路上看见许多山和河。";
    ZipFixture zip = ZipFixture::epub("OEBPS/content.opf");
    std::string manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
    std::string spine;
    std::string navPoints;
    for (int n = 0; n < chapters; ++n) {
        // Ids count from 0 and titles from 1, so c0 is "Chapter 1". The id ties the file name, the
        // manifest item and the spine entry together and must be the same in all three.
        const std::string id = "c" + std::to_string(n);
        const std::string title = "Chapter " + std::to_string(n + 1);
        std::string body = "<h1>" + title + "</h1>\n";
        for (int p = 0; p < paragraphs; ++p) {
            // The leading number makes each paragraph of a chapter differ from the others, though
            // the sentences repeat.
            body += "<p>" + std::to_string(p) + " ";
            for (int s = 0; s < 4; ++s) body += sentence;
            body += chinese + "</p>\n";
        }
        zip.deflated("OEBPS/Text/" + id + ".xhtml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + title +
                         "</title></head>\n<body>\n" + body + "</body></html>\n");
        // The href leaves out "OEBPS/" because it is resolved against the folder of content.opf,
        // while the zip entry above needs the full path.
        manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        navPoints += "<navPoint id=\"n" + id + "\" playOrder=\"" + std::to_string(n + 1) + "\"><navLabel><text>" +
                     title + "</text></navLabel><content src=\"Text/" + id + ".xhtml\"/></navPoint>\n";
    }
    // The spine's toc attribute has to name the manifest id of toc.ncx, "ncx", for the table of
    // contents to be found.
    zip.deflated("OEBPS/content.opf",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                 "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Chapters</dc:title></metadata>\n"
                 "<manifest>\n" + manifest + "</manifest>\n<spine toc=\"ncx\">\n" + spine + "</spine>\n</package>\n")
        .deflated("OEBPS/toc.ncx",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><navMap>\n" + navPoints +
                      "</navMap></ncx>\n");
    return zip.writeTo(path);
}

// The XHTML template the converted chapters of a TXT book are written into.
inline std::string xhtmlTemplatePath()
{
    return SourceFiles::xhtmlTemplate();
}
