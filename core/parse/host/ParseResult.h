#pragma once

// Result codes of a parse, returned by BookDataService::parse and every layer
// below it. A failure also writes a short cause into the caller's information text.
struct ParseResult {
    static constexpr int Success = 0;
    // No book, no handler for the book type, or the handler's init failed.
    static constexpr int InitError = 399;
    // The EPUB container names no package file.
    static constexpr int NoPackage = 400;
    // The package file cannot be read.
    static constexpr int PackageUnreadable = 401;
    // A content file failed to parse.
    static constexpr int BlockFailed = 402;
    // A parse thread could not be created.
    static constexpr int ThreadFailed = 450;
    static constexpr int Cancelled = 1000;
};
