#pragma once

#include <QByteArray>
#include <QString>

// The encodings of TXT books. The reading core takes UTF-8 only, so a book in
// another encoding is converted when it enters the library.
class TxtEncoding {
public:
    // The guess for the first bytes of a file ("UTF-8", "UTF16" for a
    // little-endian byte-order mark, "UTF16BE", or "ANSI"): byte-order marks
    // first, then the whole sample must be UTF-8. With `truncated` (the file
    // goes on after the sample) a character cut by the sample's end counts as
    // complete.
    static QString guess(const QByteArray& sample, bool truncated);
    // True when the bytes are UTF-8 (up to four-byte sequences); a sequence
    // cut by the end passes only with cutAtEnd.
    static bool isUtf8(const char* data, long length, bool cutAtEnd);
    // The text as UTF-8: unchanged when the guess is "UTF-8" and all of it is
    // UTF-8; UTF-16 decoded by its mark; anything else read as GB18030 (which
    // holds GBK). Converted text has each line trimmed at both ends and
    // ended by "\n". `converted` receives whether it was converted.
    static QByteArray toUtf8(const QByteArray& content, const QString& guess, bool* converted);
};
