#pragma once

#include "core/foundation/io/InputStream.h"

#include <cstddef>
#include <memory>

// Delivers the bytes of another stream with CSS comments removed. Quotes keep a
// comment opener inside them; they have no escape character.
class CSSInputStream : public InputStream {
public:
    // The wrapped stream is not owned; it is closed with this one.
    explicit CSSInputStream(InputStream* stream);
    ~CSSInputStream() override;

    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    // Comment removal only runs forwards: seeking does nothing and offset() is 0.
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override;
    std::size_t sizeOfOpened() override;
    bool failed() const override;

private:
    struct Buffer {
        explicit Buffer(std::size_t size);

        // One byte of the allocation stays spare: a pending '/' and the byte
        // after it are written together.
        const std::size_t capacity;
        std::size_t offset = 0;
        std::size_t length = 0;
        const std::unique_ptr<char[]> content;
    };

    enum ReadState { PlainText, SingleQuoted, DoubleQuoted, AfterSlash, InComment, InCommentAfterStar };

    void fillBufferNoComments();

    InputStream* stream;
    Buffer sourceBuffer;
    Buffer outputBuffer;
    ReadState readState = PlainText;
};
