#pragma once

#include "core/foundation/css/TextStyle.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class InputStream;

// Reads style sheets into one TextStyle per rule, keyed by the rule's selector
// texts verbatim: no cascade, no specificity, a fixed set of properties. The
// first rule naming a selector, and the first declaration of a property in a
// rule, win.
class StyleSheetParser {
public:
    // Selector text to style; the styles belong to the parser's result list.
    using StyleMap = std::map<std::string, TextStyle*>;
    // The styles of a sheet, one per rule in rule order.
    using StyleList = std::vector<std::unique_ptr<TextStyle>>;
    // Property name to value text of one rule.
    using DeclarationMap = std::map<std::string, std::string, std::less<>>;

    // Only this many comment-free bytes of a sheet are read.
    static constexpr std::size_t MaxSheetSize = 0x80000;
    // Real sheets stay far below this; it keeps a sheet of empty rules from
    // turning half a megabyte into hundreds of megabytes of styles.
    static constexpr std::size_t MaxRules = 32768;

    StyleSheetParser();
    virtual ~StyleSheetParser() = default;

    // Both read at most MaxSheetSize comment-free bytes and give null when
    // nothing could be read; the map is then unchanged.
    std::unique_ptr<StyleList> parseString(const char* text, unsigned long length, StyleMap& styles) const;
    // Opens and closes the stream; never deletes it.
    std::unique_ptr<StyleList> parseStream(InputStream* stream, StyleMap& styles) const;
    // The rule tokenizer over comment-free text. Rules after the first MaxRules
    // are ignored, with a log line.
    StyleList parse(const char* text, int length, StyleMap& styles) const;

    // Expands "margin", "padding", "border-style", "border-width" or
    // "border-color" into its four longhands.
    static void parseFourValue(DeclarationMap& declarations, const std::string& name, const std::string& value);
    // Expands "border" or "border-top/left/right/bottom" into style, width and
    // colour longhands.
    static void parseBorder(const std::string& name, const std::string& value, DeclarationMap& declarations);
    // Adds the "name: value" declarations of a rule body or an inline style
    // attribute. Inline styles expand only margin and padding.
    static void addDeclarations(const std::string& body, bool inlineStyle, DeclarationMap& declarations);
    static std::unique_ptr<TextStyle> createTextStyle(const DeclarationMap& declarations);
    // The reference inside "url(...)", unquoted and percent-decoded; still
    // relative to the style sheet's folder.
    static std::string url2FullPath(const std::string& value);
    // The declared value, or an empty string.
    static const std::string& value(const DeclarationMap& declarations, std::string_view name);

private:
    AppLogger* logger;
};
