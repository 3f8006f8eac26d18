/*
 * Passes the current buffer straight to the handler; at the end of input it calls shutdown instead
 * and returns true.
 */
#include "core/foundation/xml/PlainAsynchronousInputStream.h"

PlainAsynchronousInputStream::PlainAsynchronousInputStream(const char* encoding)
    : AsynchronousInputStream(encoding)
{
}

bool PlainAsynchronousInputStream::processInputInternal(Handler& handler)
{
    if (myEof) {
        handler.shutdown();
        return true;
    }
    return handler.handleBuffer(myData, myDataLength);
}
