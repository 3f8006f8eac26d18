#pragma once

#include <string>

// A generated EPUB of what pagination treats specially (an opening image,
// runs and breaks, links, lists, tables with images, preformatted text, very
// long paragraphs, images larger than a page or of unknown size, characters
// outside the Basic Multilingual Plane, empty chapters), written to path;
// returns the path.
std::string generatedEpub(const std::string& path);

// A generated EPUB whose whole text is one content file of about 400 KB, as
// a manual's one-page HTML edition gives it: sections nested in <div>s with
// ids, headings, paragraphs with runs, links and line breaks, notes, lists,
// tables, preformatted text, pictures and a <style> of its own, in Latin
// and Chinese; written to path; returns the path. html: the file is HTML
// that is no XML (void elements left open, unquoted attribute values).
std::string longChapterEpub(const std::string& path, bool html = false);
