#include "core/parse/style/BookStyleSheets.h"

#include "core/parse/style/CSSService.h"

#include <algorithm>
#include <mutex>

const BookModel::SelectorMap* BookStyleSheets::find(BookModel& model, const std::string& path)
{
    std::lock_guard<std::mutex> lock(model.getStyleLock());
    std::map<std::string, BookModel::SelectorMap>& cache = *model.getStyleFileCache();
    auto sheet = cache.find(path);
    if (sheet == cache.end()) {
        // Every name asked for gets an entry, an empty one when nothing is
        // parsed from it, so each is looked up in the package's list once.
        sheet = cache.emplace(path, BookModel::SelectorMap()).first;
        const std::vector<std::string>& listed = *model.getStyleSheetPaths();
        if (std::find(listed.begin(), listed.end(), path) != listed.end()) {
            std::unique_ptr<StyleSheetParser::StyleList> styles = CSSService().parseFile(path, sheet->second);
            if (styles) {
                model.getStyleFileVectorForRelease()->push_back(std::move(*styles));
            }
        }
    }
    return sheet->second.empty() ? nullptr : &sheet->second;
}
