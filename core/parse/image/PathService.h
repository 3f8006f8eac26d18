#pragma once

#include <string>
#include <string_view>

// Resolves a reference found in a book (an image, style sheet or link target)
// against the folder of the file that holds it, inside or outside an archive.
class PathService {
public:
    // base names a folder: "book.epub:OEBPS/Text/" (the trailing "/" may be
    // missing), the archive root "book.epub:", a plain folder, or "". relative
    // is the reference after percent-decoding. "." and ".." are folded segment
    // by segment and ".." stops at the archive root (or at the start of a plain
    // base). A reference that already names base's folder from the archive root
    // ("OEBPS/Text/x.png" against "book.epub:OEBPS/Text/") is taken from the root.
    //
    // Returns "" for a reference that must not become a path: empty, starting
    // with "/", or holding the archive delimiter, a backslash or a zero byte
    // (such bytes can come from "%3F", "%5C", "%00"). Callers skip it.
    static std::string replaceDirDotAndConcat(const std::string& base, const std::string& relative);
    // The same into resolved, whose room is kept: a reader resolving many
    // references reuses one string. False, resolved empty, when refused.
    static bool resolveInto(std::string_view base, std::string_view relative, std::string& resolved);
    // The same resolution under its older name.
    static std::string relativeToAbsolutePathAll(const std::string& base, const std::string& relative)
    {
        return replaceDirDotAndConcat(base, relative);
    }
};
