#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/entry/BookStructService.h"

#include <string>
#include <vector>

class ClientService;
struct Book;

// One parse request of a book: records the platform, then hands the call to
// its BookStructService.
class BookModelService {
public:
    BookModelService(Book* book, const std::string& templatePath, ClientService* client,
                     PlatformType platformType, std::string* information, bool debug);
    // Light form for cancelling and clearing: no client, no template, no information text.
    BookModelService(Book* book, bool debug);

    int readModel(long long number, bool firstOpen);
    int cancelReadModel();
    void clear();

    // Installs the characters that may not begin / end a line. The lists are
    // read without a lock by every running parse, so they are set once per
    // process; later calls leave them as they are.
    static void init(const std::vector<std::string>& head, const std::vector<std::string>& tail);
    // Selects the paragraphs the paginator traces (PageService's debug settings).
    static void setPageDebug(int debugBlockIndex, int startParagraphIndex, int endParagraphIndex, bool showWordInfo);

private:
    PlatformType platformType;
    BookStructService structService;
};
