/*
 * Overrides just the per-buffer step of AsynchronousInputStream; the encoding name, null by
 * default, goes to the base.
 */
#pragma once

#include "core/foundation/xml/AsynchronousInputStream.h"

// Hands each buffer over unchanged.
class PlainAsynchronousInputStream : public AsynchronousInputStream {
public:
    explicit PlainAsynchronousInputStream(const char* encoding = nullptr);

protected:
    bool processInputInternal(Handler& handler) override;
};
