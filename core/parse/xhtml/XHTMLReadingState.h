#pragma once

// What the parser is reading: character data becomes text only inside <body>,
// is collected as a style sheet inside <style>, and is ignored elsewhere.
enum XHTMLReadingState : int {
    XHTML_READ_NOTHING = 0,
    XHTML_READ_STYLE = 1,
    XHTML_READ_BODY = 2,
};
