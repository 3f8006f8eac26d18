#pragma once

#include "core/foundation/io/InputStream.h"

#include <memory>
#include <string>

class PlainAsynchronousInputStream;
class XMLTextReader;

// The character data of an XML document, from its first startTag element on,
// as a byte stream. The document is parsed only as far as the reads need.
// Seeking backwards starts over and skips forward to the target.
class XMLTextStream : public InputStream {
public:
    XMLTextStream(std::unique_ptr<InputStream> base, const std::string& startTag);
    ~XMLTextStream() override;
    XMLTextStream(const XMLTextStream&) = delete;
    XMLTextStream& operator=(const XMLTextStream&) = delete;

    bool open() override;
    void close() override;
    std::size_t read(char* buffer, std::size_t maxSize) override;
    void seek(int offset, bool absoluteOffset) override;
    std::size_t offset() const override;
    // Unknown in advance: always 0.
    std::size_t sizeOfOpened() override;
    // True once the document proved malformed or the stream under it damaged:
    // the text ends early.
    bool failed() const override;

private:
    // Parses further chunks until the text holds wanted bytes or the
    // document has ended.
    void fill(std::size_t wanted);

    std::unique_ptr<InputStream> myBase;
    const std::string myStartTag;
    // Collected text not yet handed out; the reader appends to it.
    std::string myText;
    std::unique_ptr<XMLTextReader> myReader;
    bool myReaderUsed = false;
    // Present while the stream is open.
    std::unique_ptr<PlainAsynchronousInputStream> myAsynchronousStream;
    std::unique_ptr<char[]> myReadBuffer;
    bool myBaseEnded = false;
    std::size_t myPosition = 0;
};
