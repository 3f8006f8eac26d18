#pragma once

class BookModel;

// The book handler's part in the parse pipeline: building the table of contents.
class BookParseWorkHandler {
public:
    virtual ~BookParseWorkHandler() = default;

    virtual void makeCataogs(BookModel* model) = 0;
};
