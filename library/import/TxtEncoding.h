#pragma once

#include <QByteArray>
#include <QString>

// The encodings of TXT books. The reading core takes UTF-8 only, so a book in
// another encoding is converted when it enters the library, and a UTF-8 book
// passes on only well-formed: no overlong forms, surrogates, values above
// U+10FFFF or stray bytes.
class TxtEncoding {
public:
    // The guess for the first bytes of a file ("UTF-8", "UTF16" for
    // little-endian UTF-16, "UTF16BE", or "ANSI"): a byte-order mark first;
    // then UTF-16 without a mark, known by NUL bytes on alternate positions
    // (8-bit text has none; a few NULs in bytes that read as UTF-8 are stray
    // and leave it UTF-8); then UTF-8 when its well-formed multi-byte
    // characters far outnumber its ill-formed parts, so that a few bad bytes
    // do not make a UTF-8 book another encoding. With `truncated` (the file goes on
    // after the sample) a character cut by the sample's end is not counted.
    static QString guess(const QByteArray& sample, bool truncated);
    // True when the bytes are well-formed UTF-8; a character cut by the end
    // passes only with cutAtEnd.
    static bool isUtf8(const char* data, long length, bool cutAtEnd);
    // The text as well-formed UTF-8. A "UTF-8" guess that the whole content
    // bears out (or its UTF-8 mark) keeps its bytes, each ill-formed part
    // replaced by U+FFFD and NUL bytes left out, and is unchanged when it has
    // neither; UTF-16 is decoded
    // by the guess, its byte-order mark dropped; anything else is read as
    // GB18030 (which holds GBK), unless its bytes fit Big5, Shift_JIS or
    // windows-1252 far better than GBK (a traditional Chinese, Japanese or
    // Western book). Decoded text has each line trimmed at both ends and ended by "\n".
    // `converted` receives whether any byte changed.
    static QByteArray toUtf8(const QByteArray& content, const QString& guess, bool* converted);
};
