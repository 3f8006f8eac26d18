#include "core/parse/txt/TxtChapterWriter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(TxtChapterWriterTest, GathersAFileInMemoryUpToItsLimitThenStreamsItToDisk)
{
    TempDir dir;
    TxtChapterWriter writer;
    std::string document = "left over";

    writer.gather(dir.file("small.html"), &document, 12);
    writer.append("0123");
    writer.appendEscaped("<>");
    EXPECT_TRUE(writer.isGathering());
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(document, "0123&lt;&gt;");
    EXPECT_FALSE(fs::exists(dir.file("small.html")));

    writer.gather(dir.file("large.html"), &document, 10);
    writer.append("0123456");
    writer.append("789abc");
    EXPECT_FALSE(writer.isGathering());
    writer.append("def");
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(document, "");
    EXPECT_EQ(TempDir::read(dir.file("large.html")), "0123456789abcdef");

    // A file that cannot be created once the limit is passed fails its close.
    writer.gather(dir.file("missing/large.html"), &document, 4);
    writer.append("0123456789");
    EXPECT_FALSE(writer.close());
}

} // namespace
