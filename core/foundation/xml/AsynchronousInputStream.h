#pragma once

#include <cstddef>
#include <string>

// A document pushed to a parser in buffers handed over one by one, for
// callers that receive the bytes piecewise instead of owning a stream.
class AsynchronousInputStream {
public:
    // Receives what the stream hands over.
    class Handler {
    public:
        virtual ~Handler() = default;
        // Once, before the first buffer; encoding is null when none was given.
        virtual void initialize(const char* encoding) = 0;
        // Once the document has ended.
        virtual void shutdown() = 0;
        // One buffer; false when parsing cannot go on.
        virtual bool handleBuffer(const char* data, std::size_t length) = 0;
    };

    // encoding: null to let the reader decide.
    explicit AsynchronousInputStream(const char* encoding = nullptr);
    virtual ~AsynchronousInputStream() = default;

    // The next bytes; they must stay valid until processInput returns.
    void setBuffer(const char* data, std::size_t length);
    // Marks the end of the document and empties the buffer.
    void setEof();

    // Initialises the handler on the first call, then hands over the buffer.
    bool processInput(Handler& handler);

protected:
    virtual bool processInputInternal(Handler& handler) = 0;

    const char* myData = nullptr;
    std::size_t myDataLength = 0;
    bool myEof = false;

private:
    std::string myEncoding;
    bool myHasEncoding;
    bool myInitialized = false;
};
