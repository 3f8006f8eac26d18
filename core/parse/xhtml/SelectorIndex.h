#pragma once

#include "core/foundation/css/StyleSheetParser.h"

#include <bitset>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class TextStyle;

// A chapter's style sheets merged into hash tables, so that an element costs a
// few hash lookups instead of a lookup per sheet for every selector text it
// could match. Answers exactly what looking a selector text up in the
// chapter's <style> sheets, then in its linked sheets from the last linked to
// the first, answers. Descendant selector texts ("X tag") are also filed under
// their last part, the tag, so an element whose tag ends no such text costs
// no lookup for its ancestors at all.
class SelectorIndex {
public:
    using StyleMap = StyleSheetParser::StyleMap;
    // What precedes the last space of a descendant selector text, to its style.
    using Prefixes = std::unordered_map<std::string, const TextStyle*>;

    // Fills the index anew: linked sheets in link order (a later one wins),
    // then the merged <style> sheets over them.
    void rebuild(const std::vector<const StyleMap*>& linked, const StyleMap& inlineStyles);
    // A <style> sheet read after the index was built: it wins over everything.
    void addInline(const StyleMap& sheet);
    // A sheet linked (again) after the index was built: it wins over the other
    // linked sheets, not over the <style> sheets.
    void addLinked(const StyleMap& sheet, const StyleMap& inlineStyles);

    bool empty() const { return exact.empty(); }
    // The style of exactly this selector text, or null.
    const TextStyle* find(const std::string& selector) const;
    // The descendant selector texts ending in " " + tag, by what precedes that
    // space; null when there is none.
    const Prefixes* descendantsOf(const std::string& tag) const;

private:
    void set(const std::string& selector, const TextStyle* style);
    // A cheap mark of a text (its length and outer bytes): a text whose mark no
    // selector of the index has is answered without hashing it.
    static constexpr std::size_t MarkCount = 4096;
    static std::size_t markOf(const std::string& text);

    std::bitset<MarkCount> exactMarks;
    std::bitset<MarkCount> tagMarks;
    std::unordered_map<std::string, const TextStyle*> exact;
    std::unordered_map<std::string, Prefixes> descendants;
};
