#pragma once

#include "core/foundation/model/Position.h"

#include <QtGlobal>

#include <string>

// One mark of a book: highlight, underline, wave line, note, bookmark,
// translation, position mark or search hit, with its sync state at the note
// server. Texts are UTF-8. Copies are deep: each record owns its positions.
class Stress {
public:
    Stress();
    Stress(const Stress& other);
    Stress& operator=(const Stress& other);
    ~Stress();

    // Set textStart / textEnd from a packed position number.
    void setTextStart(qint64 number);
    void setTextEnd(qint64 number);
    // The packed number of textStart: the mark's key within its book.
    qint64 getNumber() const;

    qint64 stressId = -1;   // the note server's id; -1 while it has none
    int stressType = -1;    // a StressType value
    int dataType = 1;
    std::string userId;
    std::string bookId;     // the book's decimal shelf id
    std::string content;    // the marked text; for a bookmark the page's first line or image entry
    std::string commentcontent;  // the note; the translation for kind 6; "1" or "2" for a bookmark
    std::string color;
    std::string background; // index of the mark's colour in the theme's stress colours
    Position* textStart;
    Position* textEnd;      // the last element of the mark
    int upload = 0;         // 1 once the note server holds this state
    int deleted = 0;        // 1: deleted by the reader, kept until the server confirms
    qint64 times = 0;       // ms since the epoch
};
