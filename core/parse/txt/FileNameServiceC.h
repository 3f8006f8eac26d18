#pragma once

#include <string>

// Cuts file names out of "/"-separated paths, scanning from the end.
class FileNameServiceC {
public:
    // The text after the last "." of the whole path (a dot in a folder name
    // counts); empty when there is none.
    static std::string getFileExtendName(const std::string& path);
    // The text after the last "/"; empty when the path holds none.
    static std::string getFileName(const std::string& path);
    // getFileName cut before its own last "." when it has one.
    static std::string getFileNameOutExtend(const std::string& path);
    // folder, "/" and name, adding the "/" only when folder lacks one; an empty
    // folder gives name alone.
    static std::string joinPath(const std::string& folder, const std::string& name);
};
