#pragma once

#include "core/parse/xhtml/XHTMLReadingState.h"

class XHTMLParser;

// What one tag does at its start and end. An action object is shared by every
// element of its tag in every chapter its parser reads; the parser calls it
// after the element's own style stack entry is pushed (start) or popped (end).
class XHTMLTagAction {
public:
    virtual ~XHTMLTagAction() = default;

    // attributes alternate name and value and end with a null name.
    virtual void doAtStart(XHTMLParser& parser, const char** attributes) = 0;
    virtual void doAtEnd(XHTMLParser& parser) = 0;
    virtual bool isEnabled(XHTMLReadingState state) = 0;

    // The attribute's value, or null when it is missing or empty: an empty
    // value sets nothing.
    static const char* nonEmptyAttribute(const char** attributes, const char* name);
};
