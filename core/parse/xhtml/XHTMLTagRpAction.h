#pragma once

#include "core/parse/xhtml/XHTMLTagRubyAction.h"

// rp: the fallback parenthesis of a ruby, a run of its own like the ruby.
class XHTMLTagRpAction : public XHTMLTagRubyAction {
};
