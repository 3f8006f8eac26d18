#pragma once

// 16- and 32-bit integers read from and written to bytes in a given byte order.
// Pointers may have any alignment. Reads return the unsigned value as an int,
// so a 32-bit value of 2^31 or more comes back negative.
class ByteService {
public:
    static int readInt16BigEndian(const char* data);
    static void writeInt16BigEndian(char* data, unsigned short value);
    static int readInt16LittleEndian(const char* data);
    static void writeInt16LittleEndian(char* data, unsigned short value);
    static int readInt32BigEndian(const char* data);
    static int readInt32LittleEndian(const char* data);
    static void writeInt32LittleEndian(char* data, unsigned int value);
};
