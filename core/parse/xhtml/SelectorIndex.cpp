#include "core/parse/xhtml/SelectorIndex.h"

void SelectorIndex::rebuild(const std::vector<const StyleMap*>& linked, const StyleMap& inlineStyles)
{
    exact.clear();
    descendants.clear();
    for (const StyleMap* sheet : linked) {
        for (const auto& [selector, style] : *sheet) {
            set(selector, style);
        }
    }
    addInline(inlineStyles);
}

void SelectorIndex::addInline(const StyleMap& sheet)
{
    for (const auto& [selector, style] : sheet) {
        set(selector, style);
    }
}

void SelectorIndex::addLinked(const StyleMap& sheet, const StyleMap& inlineStyles)
{
    for (const auto& [selector, style] : sheet) {
        if (inlineStyles.find(selector) == inlineStyles.end()) {
            set(selector, style);
        }
    }
}

const TextStyle* SelectorIndex::find(const std::string& selector) const
{
    const auto found = exact.find(selector);
    return found == exact.end() ? nullptr : found->second;
}

const SelectorIndex::Prefixes* SelectorIndex::descendantsOf(const std::string& tag) const
{
    const auto found = descendants.find(tag);
    return found == descendants.end() ? nullptr : &found->second;
}

void SelectorIndex::set(const std::string& selector, const TextStyle* style)
{
    exact[selector] = style;
    // Tags hold no space, so a text built as X + " " + tag splits at its last
    // space into exactly that X and tag.
    const std::size_t space = selector.rfind(' ');
    if (space != std::string::npos) {
        descendants[selector.substr(space + 1)][selector.substr(0, space)] = style;
    }
}
