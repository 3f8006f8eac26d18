/*
 * Puts a test's own file manager in place of the installed one and restores that one later; the
 * flag makes repeated calls do nothing.
 */
#include "tests/support/TestFSManager.h"

TestFSManager::TestFSManager(char delimiter)
    : myDelimiter(delimiter)
{
    install();
}

TestFSManager::~TestFSManager()
{
    uninstall();
}

std::string TestFSManager::entryPath(const std::string& archive, const std::string& entry) const
{
    return archive + myDelimiter.load() + entry;
}

void TestFSManager::install()
{
    // Without this check, a second call could overwrite the manager to restore.
    if (!myInstalled) {
        myPrevious = FSManager::install(this);
        myInstalled = true;
    }
}

void TestFSManager::uninstall()
{
    if (myInstalled) {
        FSManager::install(myPrevious);
        myInstalled = false;
    }
}

std::string TestFSManager::fileNameDelimiter() const
{
    return std::string(1, myDelimiter.load());
}
