/*
 * Strips CSS comments from a wrapped stream while it is being read. read() hands out bytes from
 * the output buffer and, once that is drained, has fillBufferNoComments() refill it by pulling raw
 * bytes into the source buffer and running them through a small state machine. The state and both
 * buffer positions outlive a call, so a comment or quoted string may straddle a block or read()
 * boundary. open() has to come before reading, as it resets them and opens the wrapped stream.
 */
#include "core/foundation/css/CSSInputStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 8192;

} // namespace

CSSInputStream::Buffer::Buffer(std::size_t size) : capacity(size - 1), content(new char[size]) {}

CSSInputStream::CSSInputStream(InputStream* stream)
    : stream(stream), sourceBuffer(BufferSize), outputBuffer(BufferSize)
{
}

CSSInputStream::~CSSInputStream()
{
    // Runs even after close() or a failed open(), so the wrapped stream must still exist here and
    // may be closed twice.
    stream->close();
}

bool CSSInputStream::open()
{
    readState = PlainText;
    sourceBuffer.offset = sourceBuffer.length = 0;
    outputBuffer.offset = outputBuffer.length = 0;
    return stream->open();
}

void CSSInputStream::close()
{
    stream->close();
}

std::size_t CSSInputStream::read(char* buffer, std::size_t maxSize)
{
    std::size_t delivered = 0;
    while (delivered < maxSize) {
        if (outputBuffer.offset == outputBuffer.length) {
            fillBufferNoComments();
            // A fill goes on until it has output or the wrapped stream returns 0 bytes, so a
            // comment longer than a block does not end the read early.
            if (outputBuffer.length == 0) {
                break;
            }
        }
        const std::size_t count = std::min(outputBuffer.length - outputBuffer.offset, maxSize - delivered);
        // Without a buffer the bytes are still consumed and counted.
        if (buffer != nullptr) {
            std::memcpy(buffer + delivered, outputBuffer.content.get() + outputBuffer.offset, count);
        }
        outputBuffer.offset += count;
        delivered += count;
    }
    return delivered;
}

void CSSInputStream::seek(int, bool) {}

std::size_t CSSInputStream::offset() const
{
    return 0;
}

std::size_t CSSInputStream::sizeOfOpened()
{
    return stream->sizeOfOpened();
}

bool CSSInputStream::failed() const
{
    return stream->failed();
}

void CSSInputStream::fillBufferNoComments()
{
    outputBuffer.offset = outputBuffer.length = 0;
    char* out = outputBuffer.content.get();
    std::size_t& length = outputBuffer.length;
    // Stopping at capacity, 8191 here, leaves room for the two bytes AfterSlash can write at once:
    // from 8190 the length reaches 8192, the full allocation.
    while (length < outputBuffer.capacity) {
        if (sourceBuffer.offset == sourceBuffer.length) {
            sourceBuffer.offset = 0;
            sourceBuffer.length = stream->read(sourceBuffer.content.get(), sourceBuffer.capacity);
            if (sourceBuffer.length == 0) {
                return;
            }
        }
        // Runs that the state machine below would pass through unchanged are
        // copied or skipped whole; it handles the byte that ends a run.
        const char* source = sourceBuffer.content.get() + sourceBuffer.offset;
        const std::size_t available = sourceBuffer.length - sourceBuffer.offset;
        std::size_t run = 0;
        if (readState == PlainText || readState == SingleQuoted || readState == DoubleQuoted) {
            // Both limits are at least 1 here, so a run of 0 means that the first byte matters to
            // the current state.
            const std::size_t limit = std::min(available, outputBuffer.capacity - length);
            if (readState == PlainText) {
                while (run < limit && source[run] != '/' && source[run] != '"' && source[run] != '\'') {
                    ++run;
                }
            } else {
                const char quote = readState == SingleQuoted ? '\'' : '"';
                const void* found = std::memchr(source, quote, limit);
                run = found == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(found) - source);
            }
            std::memcpy(out + length, source, run);
            length += run;
        } else if (readState == InComment) {
            const void* found = std::memchr(source, '*', available);
            run = found == nullptr ? available : static_cast<std::size_t>(static_cast<const char*>(found) - source);
        }
        sourceBuffer.offset += run;
        // The run may have emptied the source or filled the output, so both are checked again
        // before the byte that ended it is taken.
        if (run > 0) {
            continue;
        }
        const char c = sourceBuffer.content[sourceBuffer.offset++];
        switch (readState) {
        case PlainText:
            if (c == '/') {
                readState = AfterSlash;
                break;
            }
            out[length++] = c;
            readState = c == '"' ? DoubleQuoted : (c == '\'' ? SingleQuoted : PlainText);
            break;
        case SingleQuoted:
        case DoubleQuoted:
            out[length++] = c;
            if (c == (readState == SingleQuoted ? '\'' : '"')) {
                readState = PlainText;
            }
            break;
        case AfterSlash:
            if (c == '*') {
                readState = InComment;
            } else if (c == '/') {
                out[length++] = '/';
            } else {
                out[length++] = '/';
                out[length++] = c;
                readState = PlainText;
            }
            break;
        case InComment:
            if (c == '*') {
                readState = InCommentAfterStar;
            }
            break;
        case InCommentAfterStar:
            if (c == '/') {
                readState = PlainText;
            } else if (c != '*') {
                readState = InComment;
            }
            break;
        }
    }
}
