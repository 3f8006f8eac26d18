/*
 * Holds the current buffer and the end mark for a subclass, whose processInputInternal does the
 * hand-over once processInput has initialised the handler.
 */
#include "core/foundation/xml/AsynchronousInputStream.h"

// The flag tells a null encoding from an empty one, which are stored as the same string.
AsynchronousInputStream::AsynchronousInputStream(const char* encoding)
    : myEncoding(encoding != nullptr ? encoding : ""), myHasEncoding(encoding != nullptr)
{
}

void AsynchronousInputStream::setBuffer(const char* data, std::size_t length)
{
    myData = data;
    myDataLength = length;
}

void AsynchronousInputStream::setEof()
{
    myEof = true;
    myData = nullptr;
    myDataLength = 0;
}

bool AsynchronousInputStream::processInput(Handler& handler)
{
    if (!myInitialized) {
        handler.initialize(myHasEncoding ? myEncoding.c_str() : nullptr);
        myInitialized = true;
    }
    return processInputInternal(handler);
}
