/*
 * Forwards to the base stream but keeps its own position, which read() restores on the base
 * beforehand and records afterwards.
 */
#include "core/foundation/io/InputStreamDecorator.h"

InputStreamDecorator::InputStreamDecorator(std::unique_ptr<InputStream> base)
    : myBase(std::move(base))
{
}

bool InputStreamDecorator::open()
{
    const bool opened = myBase->open();
    myOffset = myBase->offset();
    return opened;
}

void InputStreamDecorator::close()
{
    myBase->close();
}

std::size_t InputStreamDecorator::read(char* buffer, std::size_t maxSize)
{
    myBase->seek(static_cast<int>(myOffset), true);
    const std::size_t count = myBase->read(buffer, maxSize);
    myOffset = myBase->offset();
    return count;
}

void InputStreamDecorator::seek(int offset, bool absoluteOffset)
{
    // A relative move counts from this reader's position, because the base may stand elsewhere.
    const long long target = absoluteOffset ? offset : static_cast<long long>(myOffset) + offset;
    myBase->seek(static_cast<int>(target), true);
    // Records where the base really landed, which can differ from the target.
    myOffset = myBase->offset();
}

std::size_t InputStreamDecorator::sizeOfOpened()
{
    return myBase->sizeOfOpened();
}

bool InputStreamDecorator::failed() const
{
    return myBase->failed();
}
