/*
 * Starts a caption either as a separator in the active recording or as a paragraph laid out at
 * once. The frame pushed for the second case lets doAtEnd tell them apart, so endParagraph runs
 * only for a laid-out caption.
 */
#include "core/parse/xhtml/XHTMLTagCaptionAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

namespace {

const int Center = 3;

} // namespace

void XHTMLTagCaptionAction::doAtStart(XHTMLParser& parser, const char**)
{
    if (state.target() != nullptr) {
        state.pushSeparator(parser, HtmlCaptureState::CaptionFrame);
        return;
    }
    const std::unique_ptr<TextStyle> style = parser.makeStyle();
    // Alignment 0 counts as unset; any other value is kept.
    if (style->textAlignment == 0) {
        style->textAlignment = Center;
    }
    parser.beginTextParagraph(kind, style.get());
    auto caption = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::CaptionFrame);
    caption->laidOut = true;
    state.push(parser, std::move(caption));
}

void XHTMLTagCaptionAction::doAtEnd(XHTMLParser& parser)
{
    if (state.popLaidOut(parser, HtmlCaptureState::CaptionFrame)) {
        parser.endParagraph();
    }
}
