// A long HTML chapter is parsed in pieces, each handed over before the next
// is parsed; the handlers see exactly what one parse of the whole gives.
#include "core/parse/xhtml/HtmlTreeReader.h"

#include "core/foundation/xml/XMLParser.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Each handler call as one entry: a start tag with its attributes, an end
// tag, one run of text.
class EventLog : public XMLParser {
public:
    void startElementHandler(const char* tag, const char** attributes) override
    {
        std::string event = "<" + std::string(tag);
        for (; *attributes != nullptr; attributes += 2) {
            event += " " + std::string(attributes[0]) + "=\"" + attributes[1] + "\"";
        }
        events.push_back(event + ">");
    }
    void endElementHandler(const char* tag) override
    {
        events.push_back("</" + std::string(tag) + ">");
        if (onEnd) {
            onEnd(tag);
        }
    }
    void characterDataHandler(const char* text, std::size_t length) override
    {
        events.push_back("'" + std::string(text, length) + "'");
    }

    Events events;
    std::function<void(const char* tag)> onEnd;
};

// The reference: gumbo's one parse of the whole document, walked on its own
// here so that it shares no code with the reader it checks.
void walkOnePass(const GumboNode* node, Events& events)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA || node->type == GUMBO_NODE_WHITESPACE) {
        events.push_back("'" + std::string(node->v.text.text) + "'");
    }
    if (node->type != GUMBO_NODE_ELEMENT) {
        return;
    }
    const GumboElement& element = node->v.element;
    std::string tag = gumbo_normalized_tagname(element.tag);
    if (element.tag == GUMBO_TAG_UNKNOWN) {
        GumboStringPiece original = element.original_tag;
        gumbo_tag_from_original_text(&original);
        tag.assign(original.data, original.length);
    }
    std::string event = "<" + tag;
    for (unsigned k = 0; k < element.attributes.length; ++k) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[k]);
        event += " " + std::string(attribute->name) + "=\"" + attribute->value + "\"";
    }
    events.push_back(event + ">");
    for (unsigned k = 0; k < element.children.length; ++k) {
        walkOnePass(static_cast<const GumboNode*>(element.children.data[k]), events);
    }
    events.push_back("</" + tag + ">");
}

Events onePass(const std::string& document)
{
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, document.data(), document.size());
    Events events;
    walkOnePass(output->root, events);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return events;
}

// The unit repeated until the text is some 200 KiB long: room for cuts.
std::string repeated(const std::string& unit)
{
    std::string text;
    while (text.size() < 200 * 1024) {
        text += unit;
    }
    return text;
}

const std::string Head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>t</title>\n</head>\n";
const std::string Blocks =
    repeated("<p class=\"x\">a&nbsp;b<br>c <i>d</i></p>\n<div><span>e</span><x-note>f</x-note></div>\n");
const std::string End = "</body>\n</html>\n";
const std::string Chapters = [] {
    std::string text;
    for (int chapter = 0; chapter < 6; ++chapter) {
        std::string sections;
        while (sections.size() < 40 * 1024) {
            sections +=
                "<div class=\"section\"><h2>s</h2><p>a<br>b</p>\n<ul><li><p>c</p><div>d</div></li></ul></div>\n";
        }
        text += "<div class=\"chapter\" id=\"c" + std::to_string(chapter) + "\">\n<h1>c</h1>\n" + sections + "</div>\n";
    }
    return text;
}();
const std::string Trap = "<p><a id=\"x\"/>y</p><table><tr><td>z</a></td></tr></table>\n";

TEST(HtmlTreeReaderTest, PiecesGiveTheEventsOfOneParse)
{
    const struct {
        const char* name;
        std::string document;
        bool cut;
        const char* cutsAfter;  // text every cut comes after, or null
    } cases[] = {
        {"balanced body with void elements and entities", Head + "<body>\n" + Blocks + End, true, nullptr},
        {"body start with attributes", Head + "<body class=\"c\" title=\"a>b\" dir=ltr>" + Blocks + End, true,
         nullptr},
        {"text right before each block", Head + "<body>" + repeated("<p>x</p>text before a block ") + End, true,
         nullptr},
        {"an unclosed p, closed by the next block", Head + "<body><p>intro <b>x</b><div>y</div>" + Blocks + End, true,
         nullptr},
        {"an unclosed span", Head + "<body><span>" + Blocks + End, false, nullptr},
        // Cuts inside elements that stay open across them, closed in a later
        // piece or only at the end.
        {"blocks in an unclosed list in a div", Head + "<body><div class=\"w\"><ul><li>" + Blocks + End, true, nullptr},
        {"chapters of sections", Head + "<body>" + Chapters + End, true, nullptr},
        {"a comment and a script holding tags",
         Head + "<body><!-- " + repeated("<p>c</p></div>") + " -->\n<script>" +
             repeated("if (a < b) { s = '<p></p></div>'; }") +
             "</script>\n" + Blocks + End,
         true, "</script>"},
        {"a table with unclosed cells", Head + "<body><table><tr><td>a<td>b</tr></table>\n" + Blocks + End, true,
         nullptr},
        {"no body start tag", Head + Blocks + End, false, nullptr},
        // A piece parsed as the body's content would keep the span in the
        // SVG; the whole document's parse ends the SVG at it.
        {"an SVG between blocks", Head + "<body>" + Blocks + "<p><svg><path/><span>x</span></svg></p>" + Blocks + End,
         true, "<svg>"},
        {"a later body start tag", Head + "<body>" + Blocks + "<body class=\"late\">" + Blocks + End, false, nullptr},
        // An XHTML <a id=".."/> opens a link that the paragraph's end leaves
        // pending, opened again in every paragraph after it.
        {"a link left pending", Head + "<body><p><a id=\"x\"/>y</p>" + Blocks + End, false, nullptr},
        // An end tag in a cell does not end a link pending outside the
        // table: the scan proposes cuts after it, the parse refuses them (at
        // the first piece, and at a later one).
        {"a link pending past a table at the first cut", Head + "<body>" + Trap + Blocks + End, true, nullptr},
        {"a link pending past a table at a later cut", Head + "<body>" + Blocks + Trap + Blocks + End, true, nullptr},
        // The bold element pending past the table is opened again at the
        // cut, with its class: only elements without such copies may be
        // opened again by the next piece.
        {"a bold element pending past a table, later copied",
         Head + "<body><div><p><b class=\"k\">x</div><table><tr><td>z</b></td></tr></table>\n" + Blocks +
             "<div></b>y</div>" + Blocks + End,
         true, nullptr},
        // Without a doctype a p holds a table, which the body's pieces would
        // let close it.
        {"quirks mode", "<html><body>" + repeated("<p>x<table><tr><td>y</td></tr></table>z</p>") + End, true,
         nullptr},
    };
    for (const auto& test : cases) {
        const std::vector<std::size_t> starts = HtmlTreeReader::pieceStarts(test.document);
        EXPECT_EQ(test.cut, !starts.empty()) << test.name;
        for (std::size_t start : starts) {
            EXPECT_EQ('<', test.document[start]) << test.name;
            if (test.cutsAfter != nullptr) {
                EXPECT_GT(start, test.document.find(test.cutsAfter)) << test.name;
            }
        }
        EventLog log;
        ASSERT_TRUE(HtmlTreeReader::read(test.document, log)) << test.name;
        EXPECT_TRUE(log.events == onePass(test.document)) << test.name;
    }
}

// What a read from a cut replays before it: the whole read's events up to
// the body's start tag, then the start tags of the elements open at the cut.
Events replayedBefore(const Events& whole, std::size_t cutEvent)
{
    Events open;
    std::size_t body = 0;
    for (std::size_t k = 0; k < cutEvent; ++k) {
        const std::string& event = whole[k];
        if (event.rfind("</", 0) == 0) {
            open.pop_back();
        } else if (event[0] == '<') {
            open.push_back(event);
            body = body == 0 && event.rfind("<body", 0) == 0 ? k + 1 : body;
        }
    }
    Events replayed(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(body));
    replayed.insert(replayed.end(), open.begin() + 2, open.end());
    return replayed;
}

// A read that begins at a cut the whole read told of gives the whole read's
// events from that cut on, after the head and the start tags (attributes and
// all) of the elements open there; a point that is no cut gives nothing.
TEST(HtmlTreeReaderTest, AReadFromACutGivesTheWholeReadsEventsFromThere)
{
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"balanced body", Head + "<body>\n" + Blocks + End},
        {"body start with attributes", Head + "<body class=\"c\" title=\"a>b\" dir=ltr>" + Blocks + End},
        {"chapters of sections", Head + "<body>" + Chapters + End},
        {"blocks in an unclosed list in a div", Head + "<body><div class=\"w\"><ul><li>" + Blocks + End},
        {"a link pending past a table at a later cut", Head + "<body>" + Blocks + Trap + Blocks + End},
    };
    for (const auto& test : cases) {
        EventLog whole;
        std::vector<std::pair<ResumePoint, std::size_t>> cuts;
        ASSERT_TRUE(HtmlTreeReader::read(test.document, whole, [&](const ResumePoint& cut) {
            cuts.emplace_back(cut, whole.events.size());
        })) << test.name;
        ASSERT_FALSE(cuts.empty()) << test.name;
        for (const auto& [cut, cutEvent] : cuts) {
            const std::string at = std::string(test.name) + " at " + std::to_string(cut.offset);
            EXPECT_EQ('<', test.document[cut.offset]) << at;
            EventLog resumed;
            std::size_t resumedAt = std::string::npos;
            ASSERT_TRUE(HtmlTreeReader::resume(test.document, resumed, cut, [&](const ResumePoint& told) {
                if (resumedAt == std::string::npos) {
                    EXPECT_EQ(told.offset, cut.offset) << at;
                    EXPECT_EQ(told.openTags, cut.openTags) << at;
                    resumedAt = resumed.events.size();
                }
            })) << at;
            ASSERT_NE(resumedAt, std::string::npos) << at;
            const auto resumedCut = resumed.events.begin() + static_cast<std::ptrdiff_t>(resumedAt);
            const auto wholeCut = whole.events.begin() + static_cast<std::ptrdiff_t>(cutEvent);
            EXPECT_TRUE(Events(resumed.events.begin(), resumedCut) == replayedBefore(whole.events, cutEvent)) << at;
            EXPECT_TRUE(Events(resumedCut, resumed.events.end()) == Events(wholeCut, whole.events.end())) << at;
        }
        // Points that are no cut of the document.
        ResumePoint elsewhere = cuts.front().first;
        elsewhere.offset = test.document.find("</", elsewhere.offset);
        ResumePoint tagMissing = cuts.back().first;
        tagMissing.openTags.emplace_back(tagMissing.bodyEnd, 0);
        ResumePoint afterHead = cuts.front().first;
        afterHead.bodyEnd = afterHead.offset;
        for (const ResumePoint* bad : {&elsewhere, &tagMissing, &afterHead}) {
            EventLog resumed;
            EXPECT_FALSE(HtmlTreeReader::resume(test.document, resumed, *bad)) << test.name;
            EXPECT_TRUE(resumed.events.empty()) << test.name;
        }
    }
}

TEST(HtmlTreeReaderTest, SmallChapterIsOnePiece)
{
    EXPECT_TRUE(HtmlTreeReader::pieceStarts(Head + "<body><p>a</p><p>b</p>" + End).empty());
}

// A later piece is parsed only once the earlier one's events are out: what
// the handlers change in its bytes meanwhile shows in its events.
TEST(HtmlTreeReaderTest, LaterPieceIsParsedAfterTheEarlierIsHandedOver)
{
    std::string document = Head + "<body>" + repeated("<p>line</p>") + End;
    const std::vector<std::size_t> starts = HtmlTreeReader::pieceStarts(document);
    ASSERT_FALSE(starts.empty());
    EventLog log;
    bool changed = false;
    log.onEnd = [&](const char* tag) {
        if (std::strcmp(tag, "p") == 0 && !changed) {
            changed = true;
            for (std::size_t at = document.find("line", starts.front()); at != std::string::npos;
                 at = document.find("line", at)) {
                document.replace(at, 4, "LINE");
            }
        }
    };
    ASSERT_TRUE(HtmlTreeReader::read(document, log));
    EXPECT_EQ("'line'", log.events[std::find(log.events.begin(), log.events.end(), "<p>") - log.events.begin() + 1]);
    EXPECT_NE(log.events.end(), std::find(log.events.begin(), log.events.end(), "'LINE'"));
}

TEST(HtmlTreeReaderTest, InterruptedHandlersGetNothingMore)
{
    const std::string document = Head + "<body>" + Blocks + End;
    ASSERT_FALSE(HtmlTreeReader::pieceStarts(document).empty());
    EventLog log;
    log.onEnd = [&](const char* tag) {
        if (std::strcmp(tag, "p") == 0) {
            log.interrupt();
        }
    };
    ASSERT_TRUE(HtmlTreeReader::read(document, log));
    EXPECT_EQ("</p>", log.events.back());
    EXPECT_EQ(1, std::count(log.events.begin(), log.events.end(), "<p class=\"x\">"));
}

}  // namespace
