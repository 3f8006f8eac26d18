#pragma once

// The host's reading area, filled by the host and only read by the core. One
// record serves a whole run; both parse threads read it.
struct ReadAreaConfig {
    int width = 0;         // reading area width in pixels
    int height = 0;        // reading area height in pixels
    float scale = 1.0f;
    int readWidth = 0;     // width of a text line: width - 2 * sideMargin
    int readHeight = 0;    // height available for text: height - 130
    int fontSize = 0;      // text size in pixels
    int hostField7 = 0;    // host-only value (20); the core never reads it
    int lineSpace = 0;
    int sideMargin = 0;
    int hostField10 = 0;   // host-only value (65); the core never reads it
    int wordSpace = 0;
};
