#pragma once

#include <QtGlobal>

#include <memory>
#include <string>

class AbstractReadService;
class ConfigCoreService;
class ElementArea;
class Stress;
class TextLine;
class TextPage;
struct Book;

// Makes the bookmark of a laid-out page: a mark of type 1 over the page's
// first line that holds areas, or over the image that begins it. The
// remembered areas belong to the page, so makeBookMarkStress follows
// getCurrentBookMarkStart at once, before the page is laid out again.
class BookMarkService {
public:
    static constexpr int TextLineKind = 1;
    static constexpr int ImageKind = 2;

    BookMarkService(Book* book, ConfigCoreService* config, AbstractReadService* service);

    // Remembers the first line with areas and returns the packed number of its
    // first area; -1 (nothing remembered) when the page has no area.
    qint64 getCurrentBookMarkStart(TextPage* page);
    // A new bookmark record from what was remembered; null when nothing was.
    std::unique_ptr<Stress> makeBookMarkStress();
    // The first line with areas, or null.
    static TextLine* getTextLine(TextPage* page);

private:
    ElementArea* startArea = nullptr;
    ElementArea* endArea = nullptr;
    std::string text;
    int kind = 0;
    Book* book;
    ConfigCoreService* config;
    AbstractReadService* service;
};
