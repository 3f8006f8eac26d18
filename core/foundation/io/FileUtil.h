#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class AppLogger;

class FileUtil {
public:
    // A cleaned copy of a relative path ("./", "..", "/./", "//" folded); used
    // for entry names inside archives.
    static std::string normalizeUnixPath(const std::string& path);

    // Folds "x/../" and a final "/x/..", in place. With keepRoot an absolute path
    // never climbs above "/" (/../a gives /a, /a/.. gives /); without it the
    // folded text is dropped (/../a gives a, /a/.. gives empty).
    static void foldParentSegments(std::string& path, bool keepRoot);
    // The last cleaning steps, in place: each "/./" becomes "/", trailing "/."
    // go, each "//" becomes "/".
    static void collapseDotsAndSlashes(std::string& path);

    // The file streams' report of a failed open: one line on standard output
    // and one log line under tag, both with the system error.
    static void reportOpenFailure(const AppLogger& logger, const char* tag, int error);

    // Writes all of data at the offset of the open file, going on after
    // interrupted and partial writes; false with errno set when it cannot.
    static bool writeAt(int fd, const char* data, std::size_t size, std::uint64_t offset);
    // The same at the file's position.
    static bool writeAll(int fd, const char* data, std::size_t size);
    // Reads size bytes at the offset of the open file into data, going on
    // after interrupted and partial reads; how many it read, fewer only at
    // the file's end or on an error.
    static std::size_t readAt(int fd, char* data, std::size_t size, std::uint64_t offset);
    // The same at the file's position.
    static std::size_t readAll(int fd, char* data, std::size_t size);
};
