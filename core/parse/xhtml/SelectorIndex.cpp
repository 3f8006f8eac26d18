/*
 * Merges style sheets into one table by exact selector text and one by last tag. Every entry goes
 * through set(), where the later write wins, so the order in which sheets are added decides
 * precedence. Only style pointers are kept, so the styles must outlive the index.
 */
#include "core/parse/xhtml/SelectorIndex.h"

void SelectorIndex::rebuild(const std::vector<const StyleMap*>& linked, const StyleMap& inlineStyles)
{
    exact.clear();
    descendants.clear();
    exactMarks.reset();
    tagMarks.reset();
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
        // set() overwrites, so a selector the <style> sheets also have must be skipped here to
        // keep their style.
        if (inlineStyles.find(selector) == inlineStyles.end()) {
            set(selector, style);
        }
    }
}

std::size_t SelectorIndex::markOf(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    const std::size_t first = static_cast<unsigned char>(text.front());
    const std::size_t last = static_cast<unsigned char>(text.back());
    // "td" gives (2 * 131 + 116 * 31 + 100 * 7) % 4096 = 462. Texts may share a mark, which costs
    // a hash lookup but never changes the answer.
    return (text.size() * 131 + first * 31 + last * 7) % MarkCount;
}

const TextStyle* SelectorIndex::find(const std::string& selector) const
{
    if (!exactMarks.test(markOf(selector))) {
        return nullptr;
    }
    const auto found = exact.find(selector);
    return found == exact.end() ? nullptr : found->second;
}

const SelectorIndex::Prefixes* SelectorIndex::descendantsOf(const std::string& tag) const
{
    if (!tagMarks.test(markOf(tag))) {
        return nullptr;
    }
    const auto found = descendants.find(tag);
    return found == descendants.end() ? nullptr : &found->second;
}

void SelectorIndex::set(const std::string& selector, const TextStyle* style)
{
    exact[selector] = style;
    exactMarks.set(markOf(selector));
    // Tags hold no space, so a text built as X + " " + tag splits at its last
    // space into exactly that X and tag.
    const std::size_t space = selector.rfind(' ');
    // "div p a" is filed under "a" with the prefix "div p".
    if (space != std::string::npos) {
        const std::string tag = selector.substr(space + 1);
        tagMarks.set(markOf(tag));
        descendants[tag][selector.substr(0, space)] = style;
    }
}
