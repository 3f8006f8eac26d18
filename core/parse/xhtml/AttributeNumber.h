#pragma once

// Numbers written in markup attributes (playOrder, size, start, border, spans).
class AttributeNumber {
public:
    // The integer at the start of the text, as atoi reads it (white space, a
    // sign, digits), saturated to the int range; 0 without digits. Books write
    // "+1", " 2" and "3px"; strtol's range check replaces atoi's overflow.
    static int leading(const char* text);
};
