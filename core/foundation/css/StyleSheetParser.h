#pragma once

#include "core/foundation/css/TextStyle.h"

#include <cstdint>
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
    // Longhand name to value text, as the map forms of the expanders give them.
    using DeclarationMap = std::map<std::string, std::string, std::less<>>;

    // The declarations of one rule or inline style that can change its style,
    // by property; the values are views into the parsed text. Other properties
    // have no effect and are not kept.
    class Declarations {
    public:
        // Sides in the order left, top, right, bottom within each group of four.
        enum Property : int {
            TextAlign, TextDecoration, VerticalAlign, FontWeight, FontStyle, ListStyleType,
            BorderLeftStyle, BorderTopStyle, BorderRightStyle, BorderBottomStyle,
            BorderLeftWidth, BorderTopWidth, BorderRightWidth, BorderBottomWidth,
            BorderLeftColor, BorderTopColor, BorderRightColor, BorderBottomColor,
            PaddingLeft, PaddingTop, PaddingRight, PaddingBottom,
            MarginLeft, MarginTop, MarginRight, MarginBottom,
            Color, BackgroundColor, BackgroundImage, FontSize, LineHeight, TextIndent, Width, Height,
            Display, WhiteSpace, Direction, PropertyCount
        };

        // The first declaration of a property wins, an empty one included.
        void add(Property property, std::string_view text)
        {
            const std::uint64_t bit = std::uint64_t{1} << property;
            if ((declared & bit) == 0) {
                declared |= bit;
                values[property] = text;
            }
        }
        bool declares(Property property) const { return (declared & (std::uint64_t{1} << property)) != 0; }
        // Empty when not declared.
        std::string_view operator[](Property property) const { return values[property]; }

    private:
        std::string_view values[PropertyCount];
        std::uint64_t declared = 0;
    };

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
    static void parseFourValue(Declarations& declarations, std::string_view name, std::string_view value);
    // Expands "border" or "border-top/left/right/bottom" into style, width and
    // colour longhands.
    static void parseBorder(const std::string& name, const std::string& value, DeclarationMap& declarations);
    static void parseBorder(std::string_view name, std::string_view value, Declarations& declarations);
    // Adds the "name: value" declarations of a rule body or an inline style
    // attribute. Inline styles expand only margin and padding.
    static void addDeclarations(std::string_view body, bool inlineStyle, Declarations& declarations);
    static std::unique_ptr<TextStyle> createTextStyle(const Declarations& declarations);
    // Whether a media query list (of "@media" or a link's media attribute)
    // takes in the reading window: one of its queries is of the type screen or
    // all or of none, without conditions in brackets, which the window is not
    // taken to meet (a width varies with the window, a device's features are
    // not its own); or is "not" a query that is not.
    static bool mediaApplies(std::string_view queries);
    // The reference inside "url(...)", unquoted and percent-decoded; still
    // relative to the style sheet's folder.
    static std::string url2FullPath(const std::string& value);

private:
    AppLogger* logger;
};
