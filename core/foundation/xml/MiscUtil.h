#pragma once

#include <string>

// Links and paths inside a book. Archive entry paths are split with the
// installed file-system manager's delimiters.
class MiscUtil {
public:
    // The block data's text kind of a hyperlink: 37 (external) for a link
    // starting "http://", "https://", "ftp://" or "mailto:" as written,
    // otherwise 15 (internal).
    static int referenceLinkType(const std::string& link);
    // For an archive entry path, everything up to and including the last
    // directory separator of the entry name, or up to and including the
    // archive delimiter for an entry at the archive's root; "" for a path that
    // names no entry.
    static std::string htmlDirectoryPrefix(const std::string& path);
    // For an archive entry path, the entry name after its last directory
    // separator; otherwise the whole path.
    static std::string htmlFileName(const std::string& path);
    // Each '%' followed by two characters becomes one byte: their value as
    // hexadecimal digits, read up to the first non-digit (0 when the first is
    // none). The result is bytes; it may hold any value, including 0.
    static std::string decodeHtmlURL(const std::string& url);
};
