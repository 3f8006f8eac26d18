#pragma once

#include <memory>
#include <string>
#include <vector>

// One table-of-contents node. A node owns its children; the model's flat
// catalog lists only point into the tree.
struct Catalog {
    int index = -1;  // running number in table-of-contents order, from 0
    int order = -1;  // set by the builders to the same value as index
    int level = -1;  // 0 for a package's top level, 1 for every TXT chapter
    std::string link;   // content-file name, optionally "#" and an element id
    std::string title;
    std::vector<std::unique_ptr<Catalog>> children;
};
