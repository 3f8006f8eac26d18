/*
 * Pulls the base stream in blocks, feeds each to the XML reader and hands out the text that
 * gathers in myText. read calls fill, which parses blocks until enough text waits or the input
 * ends, then removes from myText what it returned. The reader holds a reference to myText, so both
 * sides change the one string in place. open has to come before read, as it makes the parser's
 * input stream.
 */
#include "core/foundation/xml/XMLTextStream.h"

#include "core/foundation/io/MergedStream.h"
#include "core/foundation/xml/PlainAsynchronousInputStream.h"
#include "core/foundation/xml/XMLTextReader.h"

#include <algorithm>
#include <cstring>

namespace {

const std::size_t ReadBufferSize = 2048;

} // namespace

XMLTextStream::XMLTextStream(std::unique_ptr<InputStream> base, const std::string& startTag)
    : myBase(std::move(base)),
      myStartTag(startTag),
      myReader(std::make_unique<XMLTextReader>(myText, startTag)),
      myReadBuffer(std::make_unique<char[]>(ReadBufferSize))
{
}

XMLTextStream::~XMLTextStream() = default;

bool XMLTextStream::open()
{
    close();
    if (!myBase || !myBase->open()) {
        return false;
    }
    if (myReaderUsed) {
        // The reader may have met the start tag already.
        myReader = std::make_unique<XMLTextReader>(myText, myStartTag);
    }
    myReaderUsed = true;
    myAsynchronousStream = std::make_unique<PlainAsynchronousInputStream>();
    myBaseEnded = false;
    myPosition = 0;
    return true;
}

void XMLTextStream::close()
{
    if (myBase) {
        myBase->close();
    }
    myAsynchronousStream.reset();
    myText.clear();
}

void XMLTextStream::fill(std::size_t wanted)
{
    // A block of pure markup adds no text, hence the loop; a block rich in text can overshoot
    // wanted, and the surplus waits for the next read.
    while (myText.size() < wanted && !myBaseEnded) {
        const std::size_t length = myBase->read(myReadBuffer.get(), ReadBufferSize);
        if (length == 0) {
            myBaseEnded = true;
            break;
        }
        myAsynchronousStream->setBuffer(myReadBuffer.get(), length);
        if (!myReader->readDocument(*myAsynchronousStream)) {
            // Text collected before parsing stopped stays in myText and is still handed out.
            myBaseEnded = true;
        }
    }
}

std::size_t XMLTextStream::read(char* buffer, std::size_t maxSize)
{
    if (!myAsynchronousStream) {
        return 0;
    }
    fill(maxSize);
    const std::size_t count = std::min(maxSize, myText.size());
    if (buffer != nullptr) {
        std::memcpy(buffer, myText.data(), count);
    }
    myText.erase(0, count);
    myPosition += count;
    return count;
}

void XMLTextStream::seek(int offset, bool absoluteOffset)
{
    MergedStream::seekBySkipping(*this, offset, absoluteOffset);
}

std::size_t XMLTextStream::offset() const
{
    return myPosition;
}

std::size_t XMLTextStream::sizeOfOpened()
{
    return 0;
}

bool XMLTextStream::failed() const
{
    return (myBase && myBase->failed()) || !myReader->isWellFormed();
}
