/*
 * Writes to temporary files and reads them back to check that output is appended, that it reaches
 * the file on flush or close, and that a stream can be opened repeatedly. The failure tests use a
 * path in a missing folder and a full device, and look at the return values, the error flag and
 * the log.
 */
#include "core/foundation/io/UnixFileOutputStream.h"

#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(UnixFileOutputStream, AppendsToAnExistingFile)
{
    TempDir dir;
    const std::string path = dir.write("out.bin", "old|");
    UnixFileOutputStream stream(path);
    ASSERT_TRUE(stream.open());
    EXPECT_TRUE(stream.write("abc", 3));
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "de".
    EXPECT_TRUE(stream.write(std::string("de\0f", 4)));
    EXPECT_TRUE(stream.write(std::string()));
    EXPECT_TRUE(stream.flush());
    // 4 old bytes + 3 + 4 written ones make 11, and the empty write adds none.
    EXPECT_EQ(TempDir::read(path), std::string("old|abcde\0f", 11)) << "flushed bytes are in the file while it is open";
    stream.close();
    stream.close();
    EXPECT_EQ(TempDir::read(path), std::string("old|abcde\0f", 11));

    ASSERT_TRUE(stream.open()) << "a closed stream opens again and goes on appending";
    EXPECT_TRUE(stream.write(std::string("!")));
    // Opened again without a close: the "!" written just before must survive, giving 11 + 2 = 13
    // bytes.
    ASSERT_TRUE(stream.open());
    EXPECT_TRUE(stream.write(std::string("?")));
    stream.close();
    EXPECT_EQ(TempDir::read(path), std::string("old|abcde\0f!?", 13));
    EXPECT_FALSE(stream.hasErrors());
}

TEST(UnixFileOutputStream, FailuresAreLoggedAndReported)
{
    ScopedCapturingLogger capture;
    TempDir dir;
    UnixFileOutputStream stream(dir.file("no-such-folder/out.bin"));
    EXPECT_FALSE(stream.open());
    EXPECT_EQ(capture.log().count("UnixFileOutputStream open fail reason = "), 1u);
    // With no open file both forms of write fail, and each logs a line of its own, counted below.
    EXPECT_FALSE(stream.write("abc", 3));
    EXPECT_FALSE(stream.write(std::string("abc")));
    EXPECT_FALSE(stream.flush());
    EXPECT_TRUE(stream.hasErrors());
    EXPECT_EQ(capture.log().count("UnixFileOutputStream write char* error"), 1u);
    EXPECT_EQ(capture.log().count("UnixFileOutputStream write std::string error"), 1u);
}

TEST(UnixFileOutputStream, ShortWriteOnAFullDeviceSetsTheErrorFlag)
{
    UnixFileOutputStream stream("/dev/full");
    if (!stream.open()) {
        GTEST_SKIP() << "no /dev/full";
    }
    ScopedCapturingLogger capture;
    const std::string big(1 << 20, 'x');
    // The result is not checked here because buffered bytes may be refused only when they are
    // pushed out; the flag is read after close, when either kind of failure has shown.
    stream.write(big);
    stream.close();
    EXPECT_TRUE(stream.hasErrors());
}
