#pragma once

#include "core/foundation/css/StyleSheetParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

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
    // Each sheet of paths in order, parsed into a new selector map entered in
    // maps under its path (an entry already there stays, and the sheet is not
    // read again); the styles of the sheets read, in the same order. A sheet
    // that cannot be read gets no entry.
    std::vector<StyleSheetParser::StyleList> parseALLCssFile(const std::vector<std::string>& paths,
                                                             std::map<std::string, StyleSheetParser::StyleMap>& maps) const;
    // CSS text in memory whose images are relative to directory (a folder as
    // PathService takes it). Null for empty text.
    std::unique_ptr<StyleSheetParser::StyleList> parseString(const std::string& css, const std::string& directory,
                                                             StyleSheetParser::StyleMap& map) const;
    // The full name of the sheet a <link> element brings in (rel "stylesheet",
    // type "text/css", any case), its href resolved against directory; empty
    // for any other link and for a reference that leaves the book.
    static std::string linkedSheetPath(const char** attributes, const std::string& directory);

private:
    StyleSheetParser parser;
};
