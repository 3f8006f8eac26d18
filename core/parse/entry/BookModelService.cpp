/*
 * Passes parse, cancel and clear calls for one book to its BookStructService, and holds the entry
 * points for settings shared by the whole process. The platform, the line-break lists and the
 * paginator's debug values are static, so they apply across books rather than to one request. The
 * line-break lists should be installed before the first parse starts.
 */
#include "core/parse/entry/BookModelService.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/page/PageService.h"

#include <mutex>

BookModelService::BookModelService(Book* book, const std::string& templatePath, ClientService* client,
                                   PlatformType platformType, std::string* information, bool debug)
    : platformType(platformType), structService(book, templatePath, client, platformType, information, debug)
{
}

// Android only fills the parameter: cancelling and clearing do not record it, but readModel on
// this form would set it as the platform.
BookModelService::BookModelService(Book* book, bool debug)
    : BookModelService(book, std::string(), nullptr, Android, nullptr, debug)
{
}

int BookModelService::readModel(long long number, bool firstOpen)
{
    BookModel::setPlatformType(platformType);
    return structService.readModel(number, firstOpen);
}

int BookModelService::cancelReadModel()
{
    return structService.cancelReadModel();
}

void BookModelService::clear()
{
    structService.clear();
}

void BookModelService::init(const std::vector<std::string>& head, const std::vector<std::string>& tail)
{
    static std::once_flag once;
    bool installed = false;
    // Callers that arrive together wait here until the lists are stored, so the comparison below
    // reads finished lists.
    std::call_once(once, [&] {
        BookModel::notRowHeadCharVector = head;
        BookModel::notRowTailCharVector = tail;
        installed = true;
    });
    // A repeated call with equal lists passes silently; only different ones are logged.
    if (!installed && (head != BookModel::notRowHeadCharVector || tail != BookModel::notRowTailCharVector)) {
        LogInstanceProducer::Instance()->create()->print("BookModelService",
                                                         "line-break lists already set; new lists ignored");
    }
}

void BookModelService::setPageDebug(int debugBlockIndex, int startParagraphIndex, int endParagraphIndex,
                                    bool showWordInfo)
{
    PageService::debugBlockIndex = debugBlockIndex;
    PageService::startParagraphIndex = startParagraphIndex;
    PageService::endParagraphIndex = endParagraphIndex;
    PageService::isShowWordInfo = showWordInfo;
}
