#pragma once

#include "core/foundation/css/StyleSheetParser.h"

#include <memory>
#include <string>

// Parses one style sheet of a book (a CSS file, or the text of a <style>
// element) into a selector map and turns the background images of the new
// styles into full names inside the book, resolved against the sheet's folder.
class CSSService {
public:
    // The file at path (an archive entry or a plain file). Returns the styles
    // the sheet made, which the caller keeps for as long as map is used; null
    // when the sheet cannot be opened or read, leaving map unchanged.
    std::unique_ptr<StyleSheetParser::StyleList> parseFile(const std::string& path,
                                                           StyleSheetParser::StyleMap& map) const;
    // CSS text in memory whose images are relative to directory (a folder as
    // PathService takes it). Null for empty text.
    std::unique_ptr<StyleSheetParser::StyleList> parseString(const std::string& css, const std::string& directory,
                                                             StyleSheetParser::StyleMap& map) const;
    // The full name of the sheet a <link> element brings in (rel "stylesheet",
    // type "text/css", any case), its href resolved against directory; empty
    // for any other link, for a sheet of media the reading window is not (a
    // print sheet) and for a reference that leaves the book.
    static std::string linkedSheetPath(const char** attributes, const std::string& directory);

private:
    StyleSheetParser parser;
};
