/*
 * Plain folders ask the current manager for their separator on every call.
 */
#include "core/foundation/io/FSDir.h"

#include "core/foundation/io/FSManager.h"

std::string FSDir::delimiter() const
{
    return FSManager::Instance()->fileNameDelimiter();
}
