/*
 * Acts by role through one parser flag: a Ruby start clears it, a Bracket start sets it, and a
 * Reading puts parentheses around its text only while the flag is clear.
 */
#include "core/parse/xhtml/XHTMLTagRubyReadingAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

void XHTMLTagRubyReadingAction::doAtStart(XHTMLParser& parser, const char**)
{
    switch (role) {
    case Ruby:
        parser.setRubyHasBrackets(false);
        break;
    case Bracket:
        parser.setRubyHasBrackets(true);
        break;
    case Reading:
        if (!parser.rubyHasBrackets()) {
            parser.addImpliedText("\xEF\xBC\x88");  // （
        }
        break;
    }
}

void XHTMLTagRubyReadingAction::doAtEnd(XHTMLParser& parser)
{
    if (role == Reading && !parser.rubyHasBrackets()) {
        parser.addImpliedText("\xEF\xBC\x89");  // ）
    }
}
