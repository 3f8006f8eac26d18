/*
 * Checks that decorators over one shared file each keep their own position. Every read must first
 * put the file back where that decorator left off, because the other one may have moved it.
 */
#include "core/foundation/io/InputStreamDecorator.h"

#include "core/foundation/io/UnixFileInputStream.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Lets a test move the base behind the decorator's back.
class SharedBase final : public InputStream {
public:
    // Holds a reference, so the file must outlive the decorators that own these wrappers.
    explicit SharedBase(InputStream& base) : myBase(base) {}
    bool open() override { return myBase.open(); }
    void close() override { myBase.close(); }
    std::size_t read(char* buffer, std::size_t maxSize) override { return myBase.read(buffer, maxSize); }
    void seek(int offset, bool absoluteOffset) override { myBase.seek(offset, absoluteOffset); }
    std::size_t offset() const override { return myBase.offset(); }
    std::size_t sizeOfOpened() override { return myBase.sizeOfOpened(); }

private:
    InputStream& myBase;
};

} // namespace

TEST(InputStreamDecorator, KeepsItsOwnPositionOnASharedStream)
{
    TempDir dir;
    UnixFileInputStream file(dir.write("f", "0123456789"));
    ASSERT_TRUE(file.open());
    // Moves the file off its start, so that the rewind on opening can be seen.
    file.seek(3, true);

    InputStreamDecorator first(std::make_unique<SharedBase>(file));
    InputStreamDecorator second(std::make_unique<SharedBase>(file));
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(second.open());
    EXPECT_EQ(first.offset(), 0u) << "opening rewinds the file";
    EXPECT_EQ(StreamContents::readSome(first, 4), "0123");
    EXPECT_EQ(StreamContents::readSome(second, 2), "01");
    // The second decorator left the file at 2; the first has to return to 4 to get "45".
    EXPECT_EQ(StreamContents::readSome(first, 2), "45");
    // Relative to the decorator's own position: 2 plus 3 gives 5.
    second.seek(3, false);
    EXPECT_EQ(second.offset(), 5u);
    EXPECT_EQ(StreamContents::readSome(second, 2), "56");
    first.seek(1, true);
    EXPECT_EQ(StreamContents::readSome(first, 1), "1");
    EXPECT_EQ(first.sizeOfOpened(), 10u);
    EXPECT_FALSE(first.failed());
}
