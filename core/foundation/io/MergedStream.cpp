/*
 * Plays the streams from nextStream() as one sequence. read() drains the current stream and, on a
 * short count, adds the line feed and calls advance(); a null myCurrentStream marks the end.
 * Positions include the added line feeds.
 */
#include "core/foundation/io/MergedStream.h"

bool MergedStream::open()
{
    close();
    resetToStart();
    myPosition = 0;
    myFailed = false;
    myCurrentStream = nextStream();
    // Unlike advance(), this does not pass over a first stream that fails to open.
    if (myCurrentStream && myCurrentStream->open()) {
        return true;
    }
    myCurrentStream.reset();
    return false;
}

void MergedStream::close()
{
    if (myCurrentStream) {
        myCurrentStream->close();
        myCurrentStream.reset();
    }
}

void MergedStream::advance()
{
    // Saved before the stream is replaced, or its failure would be forgotten.
    myFailed = myFailed || myCurrentStream->failed();
    myCurrentStream->close();
    // A stream that cannot be opened is passed over rather than ending the
    // whole sequence early.
    for (myCurrentStream = nextStream(); myCurrentStream && !myCurrentStream->open();
         myCurrentStream = nextStream()) {
    }
}

std::size_t MergedStream::read(char* buffer, std::size_t maxSize)
{
    if (maxSize == 0 || !myCurrentStream) {
        return 0;
    }
    std::size_t count = myCurrentStream->read(buffer, maxSize);
    // A short count leaves room for the line feed. A 5-byte stream read with maxSize 5 returns 5,
    // and the next call returns just the line feed.
    if (count < maxSize) {
        if (buffer != nullptr) {
            buffer[count] = '\n';
        }
        ++count;
        advance();
    }
    myPosition += count;
    return count;
}

void MergedStream::seek(int offset, bool absoluteOffset)
{
    seekBySkipping(*this, offset, absoluteOffset);
}

void MergedStream::seekBySkipping(InputStream& stream, int offset, bool absoluteOffset)
{
    const long long position = static_cast<long long>(stream.offset());
    const long long target = absoluteOffset ? offset : position + offset;
    if (target < position && !stream.open()) {
        return;
    }
    // One read stops at a stream's end, so it is repeated until the target is reached or nothing
    // comes.
    while (static_cast<long long>(stream.offset()) < target &&
           stream.read(nullptr, static_cast<std::size_t>(target) - stream.offset()) > 0) {
    }
}

std::size_t MergedStream::offset() const
{
    return myPosition;
}

std::size_t MergedStream::sizeOfOpened()
{
    return 0;
}

bool MergedStream::failed() const
{
    return myFailed || (myCurrentStream && myCurrentStream->failed());
}
