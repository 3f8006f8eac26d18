/*
 * Splits and joins path strings by plain searches for the last "/" or ".", without looking at the
 * file system.
 */
#include "core/parse/txt/FileNameServiceC.h"

std::string FileNameServiceC::getFileExtendName(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    // "v1.2/readme" gives "2/readme", since the search does not stop at the slash.
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FileNameServiceC::getFileName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string FileNameServiceC::getFileNameOutExtend(const std::string& path)
{
    std::string name = getFileName(path);
    const std::string::size_type dot = name.rfind('.');
    // "a/b.tar.gz" leaves "b.tar", "a/.txt" leaves an empty name, and so does a path without a
    // slash.
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

std::string FileNameServiceC::joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) {
        return name;
    }
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}
