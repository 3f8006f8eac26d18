/*
 * Collects what a stream yields in a string, appending just the bytes each read reports, so a
 * short read leaves no padding in the result.
 */
#include "tests/support/StreamContents.h"

#include "core/foundation/io/InputStream.h"

std::string StreamContents::readAll(InputStream& stream, std::size_t step)
{
    std::string text;
    std::string buffer(step, '\0');
    for (std::size_t count; (count = stream.read(buffer.data(), step)) > 0;) {
        text.append(buffer, 0, count);
    }
    return text;
}

std::string StreamContents::readSome(InputStream& stream, std::size_t size)
{
    std::string text(size, '\0');
    text.resize(stream.read(text.data(), size));
    return text;
}
