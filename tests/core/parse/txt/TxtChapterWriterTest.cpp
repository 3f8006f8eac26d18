/*
 * Streams one chapter to a temporary folder and compares the file's bytes, then repeats the calls
 * on a path whose parent folder is absent.
 */
#include "core/parse/txt/TxtChapterWriter.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(TxtChapterWriterTest, StreamsAFileToDiskAndFailsWhenItCannotBeCreated)
{
    TempDir dir;
    TxtChapterWriter writer;
    // More than its buffer holds, in pieces, escaped or not.
    const std::string longText(40000, 'x');
    ASSERT_TRUE(writer.open(dir.file("large.html")));
    writer.append("0123");
    writer.appendEscaped("<&>");
    writer.append(longText);
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(TempDir::read(dir.file("large.html")), "0123&lt;&amp;&gt;" + longText);

    // The same writer is used again: append after a failed open has to be tolerated, and close
    // reports the failure.
    EXPECT_FALSE(writer.open(dir.file("missing/large.html")));
    writer.append("0123456789");
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

} // namespace
