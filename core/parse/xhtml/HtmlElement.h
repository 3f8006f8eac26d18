#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/TextType.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One recorded event of a list item or a table cell. Their content is not
// written while it is read: it is kept as a list of these and replayed into the
// book reader once the item or the row is complete, so that markers, numbers,
// margins and cell measurements can be added first.
class HtmlElement {
public:
    enum HtmlElementType {
        ParagraphHtmlType = 0,      // a paragraph starts
        ParagraphEndHtmlType = 1,   // a paragraph ends
        CommonHtmlType = 2,         // an inline run or an image starts
        CommonEndHtmlType = 3       // an inline run ends
    };

    explicit HtmlElement(HtmlElementType type, TextType kind = -1, std::unique_ptr<TextStyle> style = nullptr)
        : type(type), kind(kind), style(std::move(style))
    {
    }

    HtmlElementType type;
    // The element's text kind; -1 when it has none.
    TextType kind;
    std::unique_ptr<TextStyle> style;
    // Written as text attributes in key order.
    std::map<unsigned int, unsigned int> attributes;
    // The element's text (UTF-8).
    std::string data;
    // An image's two paths, handed unchanged to BookReader::addImage.
    std::string imageArchivePath;
    std::string imageEntryPath;
};

// A capture list: the events of one list item or table cell in document order.
using HtmlElementList = std::vector<std::unique_ptr<HtmlElement>>;
