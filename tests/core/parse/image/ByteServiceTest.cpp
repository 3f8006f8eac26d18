/*
 * Pins how 16-bit and 32-bit integers are read from and written to raw char bytes in both byte
 * orders. The tests compare 16-bit results as non-negative ints and 32-bit results as signed ints,
 * and no state passes from one test to another.
 */
#include "core/parse/image/ByteService.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteServiceTest, ReadsBothByteOrders)
{
    const char bytes[] = {'\x12', '\x34', '\x56', '\x78'};
    EXPECT_EQ(0x1234, ByteService::readInt16BigEndian(bytes));
    EXPECT_EQ(0x3412, ByteService::readInt16LittleEndian(bytes));
    EXPECT_EQ(0x12345678, ByteService::readInt32BigEndian(bytes));
    EXPECT_EQ(0x78563412, ByteService::readInt32LittleEndian(bytes));
}

TEST(ByteServiceTest, HighBytesAreUnsignedAndFullWidthWrapsToNegative)
{
    // Each byte has its top bit set. Where char is signed, 0xFF would widen to -1 and spoil the
    // bytes above it unless it is masked to 0..255 first.
    const char bytes[] = {'\xFF', '\xFE', '\xFD', '\xFC'};
    EXPECT_EQ(0xFFFE, ByteService::readInt16BigEndian(bytes));
    EXPECT_EQ(0xFEFF, ByteService::readInt16LittleEndian(bytes));
    // A 32-bit value with the top bit set comes back negative: 0xFFFEFDFC is -66052.
    EXPECT_EQ(static_cast<int>(0xFFFEFDFCu), ByteService::readInt32BigEndian(bytes));
    EXPECT_EQ(static_cast<int>(0xFCFDFEFFu), ByteService::readInt32LittleEndian(bytes));
}

TEST(ByteServiceTest, WritesRoundTripAtAnyAlignment)
{
    char buffer[7] = {};
    ByteService::writeInt16BigEndian(buffer + 1, 0xA1B2);
    EXPECT_EQ('\xA1', buffer[1]);
    EXPECT_EQ('\xB2', buffer[2]);
    EXPECT_EQ(0xA1B2, ByteService::readInt16BigEndian(buffer + 1));

    ByteService::writeInt16LittleEndian(buffer + 1, 0xA1B2);
    EXPECT_EQ('\xB2', buffer[1]);
    EXPECT_EQ('\xA1', buffer[2]);
    EXPECT_EQ(0xA1B2, ByteService::readInt16LittleEndian(buffer + 1));

    ByteService::writeInt32LittleEndian(buffer + 3, 0xC0FFEE01u);
    EXPECT_EQ('\x01', buffer[3]);
    EXPECT_EQ('\xEE', buffer[4]);
    EXPECT_EQ('\xFF', buffer[5]);
    EXPECT_EQ('\xC0', buffer[6]);
    EXPECT_EQ(static_cast<int>(0xC0FFEE01u), ByteService::readInt32LittleEndian(buffer + 3));
    // Byte 0 lies before every write, so it must still be zero.
    EXPECT_EQ('\0', buffer[0]);
}

} // namespace
