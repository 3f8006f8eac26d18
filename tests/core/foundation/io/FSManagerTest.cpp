/*
 * Covers which manager the global accessor returns as managers are installed, nested, uninstalled
 * and deleted, and how a delimiter splits and normalizes archive paths. TestFSManager installs
 * itself on construction and restores the previous manager when its scope ends. The tests share
 * that one global, so each leaves it as it found it.
 */
#include "core/foundation/io/FSManager.h"

#include "core/foundation/io/UnixFSManager.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(FSManager, DefaultManagerAnswersUntilOneIsInstalled)
{
    FSManager* initial = FSManager::Instance();
    ASSERT_NE(initial, nullptr);
    EXPECT_NE(dynamic_cast<UnixFSManager*>(initial), nullptr);
    EXPECT_EQ(initial->fileNameDelimiter(), ":");
    {
        TestFSManager manager('?');
        EXPECT_EQ(FSManager::Instance(), &manager);
        EXPECT_EQ(FSManager::Instance()->fileNameDelimiter(), "?");
        manager.setDelimiter(':');
        // The result is 6, the colon, and not 8, the question mark, so the changed delimiter takes
        // effect without installing the manager again.
        EXPECT_EQ(FSManager::Instance()->findArchiveFileNameDelimiter("a.epub:b?c"), 6);
        manager.uninstall();
        EXPECT_EQ(FSManager::Instance(), initial);
        manager.install();
        EXPECT_EQ(FSManager::Instance(), &manager);
    }
    EXPECT_EQ(FSManager::Instance(), initial);
}

TEST(FSManager, NestedTestManagersRestoreInOrder)
{
    FSManager* initial = FSManager::Instance();
    TestFSManager outer('?');
    {
        TestFSManager inner(':');
        EXPECT_EQ(FSManager::Instance(), &inner);
    }
    EXPECT_EQ(FSManager::Instance(), &outer);
    outer.uninstall();
    EXPECT_EQ(FSManager::Instance(), initial);
}

TEST(FSManager, DeleteInstanceDeletesTheHostManagerAndRestoresTheDefault)
{
    // A host manager that reports its own deletion.
    class HostManager final : public UnixFSManager {
    public:
        explicit HostManager(bool& deleted) : myDeleted(deleted) {}
        ~HostManager() override { myDeleted = true; }

    private:
        bool& myDeleted;
    };

    FSManager* initial = FSManager::Instance();
    bool deleted = false;
    // The return value is the host manager replaced; it is null here because the default manager
    // does not count as one.
    EXPECT_EQ(FSManager::install(new HostManager(deleted)), nullptr);
    EXPECT_NE(FSManager::Instance(), initial);
    FSManager::deleteInstance();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(FSManager::Instance(), initial);
    // With no host manager left, a second call must leave the default one in place.
    FSManager::deleteInstance();
    EXPECT_EQ(FSManager::Instance(), initial);
}

TEST(FSManager, ApplicationDelimiterSplitsAtTheLastQuestionMark)
{
    TestFSManager manager('?');
    EXPECT_EQ(manager.findArchiveFileNameDelimiter("/b/x.epub?OEBPS/a.html"), 9);
    EXPECT_EQ(manager.findArchiveFileNameDelimiter("/b/x.epub?a?b"), 11);
    EXPECT_EQ(manager.findArchiveFileNameDelimiter("/b/x.epub:a"), -1);
    // Both sides of the delimiter are cleaned: the double slash before it collapses, and after it
    // "./" goes and "OEBPS/.." cancels out.
    std::string path = "/b//x.epub?./OEBPS/../a.html";
    manager.normalize(path);
    EXPECT_EQ(path, "/b/x.epub?a.html");
}

TEST(FSManager, InstanceIsSafeToReadFromManyThreads)
{
    TestFSManager manager('?');
    std::vector<std::thread> threads;
    std::vector<int> positions(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&positions, t] {
            for (int i = 0; i < 1000; ++i) {
                // Each thread writes to its own element, so the manager is what the threads share.
                positions[t] = FSManager::Instance()->findLastFileNameDelimiter("/b/x.epub?a.html");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int position : positions) {
        EXPECT_EQ(position, 9);
    }
}
