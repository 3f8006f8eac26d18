#pragma once

#include "core/parse/xhtml/XHTMLTagRubyAction.h"

// rt: the annotation of a ruby, a run of its own like the ruby.
class XHTMLTagRtAction : public XHTMLTagRubyAction {
};
