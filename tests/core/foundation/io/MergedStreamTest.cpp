/*
 * Checks a stream that joins several parts, ending each with a line feed. PartsStream feeds the
 * merged stream from a list of strings: nextStream() hands out one part per call and null at the
 * end, and resetToStart() rewinds the list for reopening or seeking backward. The two helper
 * streams stand for parts that fail to open or turn out damaged.
 */
#include "core/foundation/io/MergedStream.h"
#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A stream whose open() fails: the merged stream passes it over.
class UnopenableStream : public StringInputStream {
public:
    UnopenableStream() : StringInputStream("", 0) {}
    bool open() override { return false; }
};

// A stream that met damaged data once it is read to its end.
class DamagedStream : public StringInputStream {
public:
    DamagedStream(const char* data, std::size_t size) : StringInputStream(data, size), size(size) {}
    // Turns true once all data has been read, so the damage shows up late, as it would in a real
    // stream.
    bool failed() const override { return offset() == size; }

private:
    std::size_t size;
};

// Merges the given parts; a part "!" stands for a stream that cannot be
// opened, one starting with "~" for a damaged stream of the rest.
class PartsStream : public MergedStream {
public:
    explicit PartsStream(std::vector<std::string> parts) : parts(std::move(parts)) {}

    int streamsMade = 0;

protected:
    std::shared_ptr<InputStream> nextStream() override
    {
        if (next >= parts.size()) {
            return nullptr;
        }
        // Counts every stream made, unopenable ones included, and is not reset with the list, so a
        // test can measure what a seek costs.
        ++streamsMade;
        const std::string& part = parts[next++];
        if (part == "!") {
            return std::make_shared<UnopenableStream>();
        }
        // Safe for an empty part too: index 0 then gives the terminating zero, and the part
        // becomes an ordinary empty stream.
        if (part[0] == '~') {
            return std::make_shared<DamagedStream>(part.data() + 1, part.size() - 1);
        }
        return std::make_shared<StringInputStream>(part.data(), part.size());
    }
    void resetToStart() override { next = 0; }

private:
    std::vector<std::string> parts;
    std::size_t next = 0;
};

// Each read call's result, joined with '|'.
std::string readCalls(InputStream& stream, std::size_t step)
{
    std::string calls;
    std::vector<char> buffer(step);
    // Stops at the first zero, so an empty or skipped part must not make a read return 0 before
    // the end.
    for (std::size_t count; (count = stream.read(buffer.data(), step)) > 0;) {
        calls += std::string(buffer.data(), count) + "|";
    }
    return calls;
}

TEST(MergedStream, EachStreamEndsWithALineFeedAndNoCallCrossesStreams)
{
    struct Case {
        std::vector<std::string> parts;
        std::size_t step;
        std::string calls;
    };
    // With step 2, "ab" fills the buffer and its line feed needs a call of its own. An empty part
    // still gives a line feed, a part that cannot be opened gives nothing.
    const Case cases[] = {
        {{"ab", "cd"}, 100, "ab\n|cd\n|"},
        {{"ab", "cd"}, 2, "ab|\n|cd|\n|"},
        {{"ab", "cd"}, 1, "a|b|\n|c|d|\n|"},
        {{"ab", "", "cd"}, 100, "ab\n|\n|cd\n|"},
        {{"ab", "!", "!", "cd"}, 100, "ab\n|cd\n|"},
        {{"ab", "!"}, 100, "ab\n|"},
    };
    for (const Case& c : cases) {
        PartsStream stream(c.parts);
        ASSERT_TRUE(stream.open());
        EXPECT_EQ(readCalls(stream, c.step), c.calls) << c.step;
        char buffer[4];
        EXPECT_EQ(stream.read(buffer, 4), 0u);
        EXPECT_EQ(stream.sizeOfOpened(), 0u);
    }
}

TEST(MergedStream, DamageOfAnyPartStaysReportedUntilReopened)
{
    PartsStream stream({"ab", "~cd", "ef"});
    ASSERT_TRUE(stream.open());
    char buffer[3];
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_FALSE(stream.failed());
    // Takes "c", "d" and the line feed. The next read moves on to "ef", which is sound, yet
    // failed() must still remember the part before it.
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "cd\n");
    EXPECT_EQ(stream.read(buffer, 3), 3u);
    EXPECT_TRUE(stream.failed());
    ASSERT_TRUE(stream.open());
    EXPECT_FALSE(stream.failed());
}

TEST(MergedStream, OpenFailsWithoutAFirstStreamThatOpens)
{
    char buffer[4];
    PartsStream empty({});
    EXPECT_FALSE(empty.open());
    EXPECT_EQ(empty.read(buffer, 4), 0u);
    // A part that fails to open is passed over later on, but as the first one it makes open()
    // fail, even with a good part behind it.
    PartsStream broken({"!", "ab"});
    EXPECT_FALSE(broken.open());
    EXPECT_EQ(broken.read(buffer, 4), 0u);
}

TEST(MergedStream, ZeroSizedReadsAndSkipsCountLikeReads)
{
    PartsStream stream({"abc", "de"});
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(nullptr, 0), 0u);
    // A null buffer skips bytes; ten are asked for, but the call ends with the first part.
    EXPECT_EQ(stream.read(nullptr, 10), 4u);  // "abc" and its line feed
    EXPECT_EQ(stream.offset(), 4u);
    EXPECT_EQ(readCalls(stream, 10), "de\n|");
    EXPECT_EQ(stream.offset(), 7u);
}

TEST(MergedStream, SeeksForwardAcrossStreamsAndBackwardByStartingOver)
{
    PartsStream stream({"abc", "de", "fgh"});
    ASSERT_TRUE(stream.open());
    // The parts read as 4, 3 and 4 bytes with their line feeds, so offset 5 is the "e" of "de".
    stream.seek(5, true);
    EXPECT_EQ(stream.offset(), 5u);
    EXPECT_EQ(readCalls(stream, 100), "e\n|fgh\n|");
    const int before = stream.streamsMade;
    // All 11 bytes are read by now; going back 9 lands on 2, the "c" of the first part.
    stream.seek(-9, false);
    EXPECT_EQ(stream.offset(), 2u);
    // Starting over makes the first stream again, not every stream.
    EXPECT_EQ(stream.streamsMade, before + 1);
    EXPECT_EQ(readCalls(stream, 100), "c\n|de\n|fgh\n|");
}

TEST(MergedStream, ReopeningStartsAgainAndCloseReleasesTheStream)
{
    PartsStream stream({"ab", "cd"});
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(readCalls(stream, 100), "ab\n|cd\n|");
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.offset(), 0u);
    char buffer[4];
    EXPECT_EQ(stream.read(buffer, 4), 3u);
    // The second part is still unread here, so the zero that follows comes from closing, not from
    // the end.
    stream.close();
    EXPECT_EQ(stream.read(buffer, 4), 0u);
}

} // namespace
