/*
 * Runs one parse on a pool thread and reports back to the window only through signals, which
 * ReaderWidget connects as queued. The numeric result passes through message(), whose empty string
 * means there is nothing to show.
 */
#include "reader/window/dialog/ReaderParseThread.h"

#include "core/parse/host/ParseResult.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/open/ReaderService.h"

#include <QDebug>

ReaderParseThread::ReaderParseThread(Book* book, bool firstOpen, long long startPosition,
                                     ConfigCoreService* config, ReaderService* readerService)
    : book(book), firstOpen(firstOpen), startPosition(startPosition), config(config), readerService(readerService)
{
}

void ReaderParseThread::run()
{
    // Stays false until ReaderWidget::finishAll raises it, so a parse that ends early leaves the
    // layout marked unfinished and parseReturned drops a waiting jump.
    readerService->getAbstractReadService()->setParseFinish(false);
    readerService->getAbstractReadService()->beginLayout();
    // Lowered before parsing, because a closing window repeats its cancel while this is false and
    // the pool is busy.
    readerService->setParseReturned(false);
    // ReaderWidget::openBook passes its start unclamped, so -1 becomes 0 here.
    if (startPosition < 0) {
        startPosition = 0;
    }
    std::string information;
    const int code = readerService->parseBook(startPosition, firstOpen, &information);
    // Told before the flag is set: whoever sees the flag finds the news posted.
    emit returned(firstOpen);
    readerService->setParseReturned(true);
    const QString text = message(code, information);
    if (text.isEmpty()) {
        return;
    }
    qInfo().noquote() << "ReaderParse result :" << code << " " << QString::fromStdString(information);
    emit showMessage(text);
}

QString ReaderParseThread::message(int code, const std::string& information)
{
    if (code == ParseResult::Success || code == ParseResult::Cancelled) {
        return QString();
    }
    const QString number = QString::number(code);
    QString text;
    switch (code) {
    case 100: text = QStringLiteral("不支持的文件类型 !!"); break;
    case 399: text = QStringLiteral("无法解析文件, 错误码: ") + number; break;
    case 400:
    case 401: text = QStringLiteral("资源格式不正确, 错误码: ") + number; break;
    case 402: text = QStringLiteral("无法解析电子书内容, 错误码: ") + number; break;
    case 450: text = QStringLiteral("解析时建立线程错误 错误码: ") + number; break;
    // A code without its own text still tells the user which failure it was.
    default: text = QStringLiteral("无法打开电子书, 错误码: ") + number; break;
    }
    // Appended even when information is empty; code 401 with "x" ends in "401\n info : x".
    return text + "\n info : " + QString::fromStdString(information);
}
