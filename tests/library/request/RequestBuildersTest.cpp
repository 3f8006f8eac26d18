#include "app/foundation/config/AppPaths.h"
#include "library/request/CategoryService.h"
#include "library/request/FileEntityService.h"
#include "tests/library/request/RequestFixture.h"

#include <QFile>
#include <QJsonArray>

#include <functional>

namespace {

using RequestBuilders = RequestFixture;

// call is handed the token even where a builder has no use for it: the category builders read it
// from the category, so their lambdas ignore the argument.
struct BuilderCase {
    const char* name;
    std::function<void(const QString& token, BusinessResultListener*)> call;
    std::string path;
    // The "param" members as the server received them; absent when null.
    std::optional<QVariantMap> param;
};

// Every builder of a request to the API server, on the book and category
// given (the category carries its own token).
std::vector<BuilderCase> everyBuilder(FileEntity* book, Category* group, const QString& md5Name) {
    // The lambdas copy the pointers, not the entities, so book and group must outlive the vector.
    // Expected names are copied while the table is built, and the ids 12, 4 and 33 are written
    // out, so a caller that checks param has to use a book and category with these numbers. The
    // page index 300000000000500 does not fit in 32 bits and would arrive changed if it were
    // narrowed on the way.
    return {
        {"checkFileStorage", [](auto t, auto l) { FileEntityService().checkFileStorage(1234, t, l); },
         "/api/book/v1/checkFileStorage", QVariantMap{{"data", "1234"}}},
        {"checkFileExist", [=](auto t, auto l) { FileEntityService().checkFileExist(t, md5Name, {}, l); },
         "/doc/sevenfile/v1/exists", QVariantMap{{"data", md5Name}}},
        {"checkFileExist with the own copy's MD5",
         [=](auto t, auto l) { FileEntityService().checkFileExist(t, md5Name, md5Name.left(32), l); },
         "/doc/sevenfile/v1/exists", QVariantMap{{"data", md5Name}, {"fileHash", md5Name.left(32)}}},
        {"loadReadPositionFromServer",
         [](auto t, auto l) { FileEntityService().loadReadPositionFromServer(t, 1700000000123, l); },
         "/api/book/v1/getPageIndex", QVariantMap{{"lastSyncDate", "1700000000123"}}},
        {"saveReadPositionToServer",
         [](auto t, auto l) { FileEntityService().saveReadPositionToServer(t, 12, 300000000000500, l); },
         "/api/book/v1/savePageIndex", QVariantMap{{"bookId", "12"}, {"pageIndex", "300000000000500"}}},
        {"saveRecentReadToServer", [](auto t, auto l) { FileEntityService().saveRecentReadToServer(t, 12, l); },
         "/api/book/v1/saveLatestReadBook", QVariantMap{{"data", "12"}}},
        {"loadRecentReadToServer", [](auto t, auto l) { FileEntityService().loadRecentReadToServer(t, l); },
         "/api/book/v1/getReadBookRecords", std::nullopt},
        {"deleteBookToServer", [=](auto t, auto l) { FileEntityService().deleteBookToServer(t, book, l); },
         "/api/book/v1/del", QVariantMap{{"data", "12"}}},
        {"changeBookCategoryToServer",
         [=](auto t, auto l) { FileEntityService().changeBookCategoryToServer(t, book, l); },
         "/api/book/v1/changeCategory", QVariantMap{{"bookId", "12"}, {"categoryId", "4"}}},
        {"editFileEntity", [=](auto t, auto l) { FileEntityService().editFileEntity(t, book, l); },
         "/api/book/v1/edit", QVariantMap{{"id", "12"}, {"bookName", book->bookName}}},
        {"syncBookFromServer", [](auto t, auto l) { FileEntityService().syncBookFromServer(t, 5, 2, l, nullptr); },
         "/api/book/v1/sync", QVariantMap{{"lastSyncDate", "5"}, {"syncType", "2"}}},
        {"confirmBookFileToServer",
         [=](auto t, auto l) { FileEntityService().confirmBookFileToServer(book, t, md5Name, 99, md5Name.left(32), l); },
         "/api/book/v1/confirm",
         QVariantMap{{"bookId", "12"}, {"md5FileName", md5Name}, {"fileSize", "99"}, {"fileHash", md5Name.left(32)}}},
        {"loadBookUploadToken", [=](auto t, auto l) { FileEntityService().loadBookUploadToken(t, book, l); },
         "/doc/sevenfile/v1/token", QVariantMap{{"data", "12"}}},
        {"saveCategoryToServer", [=](auto, auto l) { CategoryService().saveCategoryToServer(group, l); },
         "/api/category/v1/add", QVariantMap{{"categoryName", group->categoryName}, {"parentId", "-1"}}},
        {"modifyCategoryToServer", [=](auto, auto l) { CategoryService().modifyCategoryToServer(group, l); },
         "/api/category/v1/edit", QVariantMap{{"categoryName", group->categoryName}, {"categoryId", "33"}}},
        {"deleteCategoryToServer", [=](auto, auto l) { CategoryService().deleteCategoryToServer(group, l); },
         "/api/category/v1/del", QVariantMap{{"data", "33"}}},
        {"syncCategoryToServer", [](auto t, auto l) { CategoryService().syncCategoryToServer(t, 7, 2, l); },
         "/api/category/v1/sync", QVariantMap{{"lastSyncDate", "7"}, {"syncType", "2"}}},
    };
}

// Every builder as the stand-in received it: path, the user's token and a
// signature in the headers, commonData with a numeric timestamp, and the
// exact "param" members as texts.
TEST_F(RequestBuilders, EveryBuilderPostsItsPathTokenAndParameters) {
    // Both names hold characters that JSON must escape, a quote and a backslash. A builder that
    // pasted them in raw would send a body that does not parse or says something else.
    auto entity = book(QString::number(user.uid), 12, QStringLiteral("新的 \"name\""), 1, 4);
    auto entry = category(QString::number(user.uid), 33, -1, QStringLiteral("分类 \\ x"));
    const QString md5Name = QStringLiteral("0123456789abcdef0123456789abcdef.epub");
    FileEntity* book = entity.get();
    Category* group = entry.get();
    const std::vector<BuilderCase> cases = everyBuilder(book, group, md5Name);
    // The token can be set after the table is built, since the lambdas reach the category through
    // its pointer when they run.
    group->userToken = token;
    for (const BuilderCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Emptied for each case, so that lastRequest() cannot return the request of the case
        // before.
        server->clearRequestLog();
        send([&](BusinessResultListener* listener) { test.call(token, listener); });
        standin::LoggedRequest request = lastRequest();
        EXPECT_EQ(request.path, test.path);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers["token"], user.token);
        EXPECT_FALSE(request.headers["sign"].empty());
        const QJsonObject body = json(request.body);
        EXPECT_TRUE(body.value("commonData").toObject().value("timestamp").isDouble());
        EXPECT_TRUE(body.value("commonData").toObject().value("terminal").isString());
        if (!test.param) {
            EXPECT_FALSE(body.contains("param"));
            continue;
        }
        const QJsonObject param = body.value("param").toObject();
        // QJsonObject and QVariantMap both list their keys sorted, so this compares whole sets: an
        // extra member fails as well as a missing one.
        EXPECT_EQ(param.keys(), test.param->keys());
        for (auto member = test.param->cbegin(); member != test.param->cend(); ++member) {
            // Numbers travel as text here: bookId has to be "12", and a bare 12 fails.
            EXPECT_TRUE(param.value(member.key()).isString()) << member.key().toStdString();
            EXPECT_EQ(param.value(member.key()).toString(), member.value().toString()) << member.key().toStdString();
        }
    }
}

// Every builder carries the user's token, so none may send it in clear to a
// host off this machine: pointed at a plain http API address (and resource
// host), each one fails with the request layer's refusal and nothing reaches
// the other host.
TEST_F(RequestBuilders, NoBuilderSendsItsTokenInClearOffThisMachine) {
    // Set up before the first call and read after the last, so its count covers the table, the
    // batch add and the download.
    OffMachineTrap trap;
    configureNetwork(QStringLiteral("http://api.lumenary.example"), kSigning, 30);
    AppPaths::setDatabaseFilePath(database.path());
    auto entity = book(QString::number(user.uid), 12, QStringLiteral("name"), 1, 4);
    auto entry = category(QString::number(user.uid), 33, -1, QStringLiteral("分类"));
    entry->userToken = token;
    QList<FileEntity*> entities{entity.get()};
    std::vector<BuilderCase> cases = everyBuilder(entity.get(), entry.get(), QStringLiteral("a.epub"));
    // Added here only, as its body holds a list instead of flat text members. This test reads just
    // name and call, so the absent param has no meaning. entities is captured by reference and has
    // to outlive the loop.
    cases.push_back({"addBookksToServer",
                     [&](auto t, auto l) { FileEntityService().addBookksToServer(t, 4, &entities, l); },
                     "/api/book/v1/add/batch", std::nullopt});
    for (const BuilderCase& test : cases) {
        SCOPED_TRACE(test.name);
        const auto outcome = send([&](BusinessResultListener* listener) { test.call(token, listener); });
        // The refusal arrives through the listener like any other failure, once per call and with
        // its own code, so callers need no separate path for it.
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_EQ(outcome->code, 1003);
        EXPECT_TRUE(outcome->message.contains(QStringLiteral("服务器地址不安全"))) << outcome->message.toStdString();
    }
    // The download streams on a thread of its own and leaves its listener to its owner.
    auto outcome = std::make_shared<Outcome>();
    // This listener lives on the stack, so the test must not end before the report: the wait below
    // keeps it alive while the other thread uses it.
    Listener listener(outcome);
    // The caller supplies this address in full, apart from the configured API host, so it has to
    // be judged on its own.
    FileEntityService().downLoadBookFile(token, QStringLiteral("http://resource.lumenary.example/a.epub"),
                                         library.filePath("reader/bp/a.epub"), &listener);
    ASSERT_TRUE(waitFor([&] { return outcome->reports() == 1; }));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_TRUE(outcome->message.contains(QStringLiteral("服务器地址不安全"))) << outcome->message.toStdString();
    EXPECT_EQ(trap.requests(), 0);
}

// The batch add writes its own body: every text arrives unchanged however it
// must be escaped, every entry carries the target category, author and
// publisher travel along, and the server answers with its records.
TEST_F(RequestBuilders, TheBatchAddBodyCarriesEveryNameUnchanged) {
    // Quotes, backslashes, a control character and a tab all have to be escaped in JSON; the
    // Chinese text tests the encoding. The space after \x01 ends the hex escape, where a hex digit
    // would become part of the character.
    const QString tricky = QStringLiteral("A \"quoted\" \\ back\\slash, a \x01 control, a\ttab and 中文");
    // The entities say category 77 and 78 while the call passes target; the check on the list
    // expects target in both.
    auto first = book(QString::number(user.uid), -1, tricky, 1, 77);
    first->bookType = 5;
    first->bookPath = QStringLiteral("reader/bp//0123456789abcdef0123456789abcdef.epub");
    first->md5FileName = QStringLiteral("0123456789abcdef0123456789abcdef");
    first->author = QStringLiteral("Au\"thor");
    first->publisher = QStringLiteral("Pub\\lisher");
    auto second = book(QString::number(user.uid), -1, QStringLiteral("second"), 1, 78);
    second->bookType = 6;
    QList<FileEntity*> entities{first.get(), second.get()};
    const int target = static_cast<int>(server->defaultCategory(user.uid));

    const auto outcome = send([&](BusinessResultListener* listener) {
        FileEntityService().addBookksToServer(token, target, &entities, listener);
    });
    EXPECT_EQ(outcome->successes, 1) << outcome->message.toStdString();
    standin::LoggedRequest request = lastRequest();
    EXPECT_EQ(request.path, "/api/book/v1/add/batch");
    EXPECT_EQ(request.headers["token"], user.token);
    const QJsonObject body = json(request.body);
    EXPECT_TRUE(body.value("commonData").toObject().value("timestamp").isDouble());
    const QJsonArray list = body.value("param").toObject().value("bookList").toArray();
    ASSERT_EQ(list.size(), 2);
    for (const QJsonValue& entry : list) EXPECT_EQ(entry.toObject().value("categoryId").toInt(), target);
    const QJsonObject sent = list[0].toObject();
    // The exact key set, in the sorted order QJsonObject gives. coverPath is sent although the
    // test does not set it, and the entity's id of -1 is not sent.
    EXPECT_EQ(sent.keys(), (QStringList{"author", "bookName", "bookPath", "categoryId", "coverPath", "fileType",
                                        "md5FileName", "publisher"}));
    EXPECT_EQ(sent.value("bookName").toString(), tricky);
    EXPECT_EQ(sent.value("fileType").toInt(), 5);
    // fileType goes out as a JSON number, unlike the text values in the table above.
    EXPECT_TRUE(sent.value("fileType").isDouble());
    EXPECT_EQ(sent.value("author").toString(), first->author);
    EXPECT_EQ(sent.value("publisher").toString(), first->publisher);
    EXPECT_EQ(sent.value("md5FileName").toString(), first->md5FileName);

    const QJsonArray records = QJsonDocument::fromJson(outcome->body).object().value("data").toArray();
    ASSERT_EQ(records.size(), 2);
    // The reply is checked too, so the tricky name has survived the way there and back.
    EXPECT_EQ(records[0].toObject().value("bookName").toString(), tricky);

    QList<FileEntity*> none;
    send([&](BusinessResultListener* listener) { FileEntityService().addBookksToServer(token, target, &none, listener); });
    // Searched in the raw text, because toArray() also gives an empty array for a missing member
    // and would hide a body without the list. An empty list of books still sends a request.
    EXPECT_NE(lastRequest().body.find("\"bookList\":[]"), std::string::npos);
}

// What reaches a listener through a real builder: success, the server's code
// and message, a reply that is not JSON, a stopped server, a stall; each
// listener reports once and is deleted once.
TEST_F(RequestBuilders, OutcomesReachTheListenerOnce) {
    auto sync = [this](BusinessResultListener* listener) { FileEntityService().syncBookFromServer(token, 0, 2, listener, nullptr); };
    const std::string path = "/api/book/v1/sync";

    auto ok = send(sync);
    EXPECT_EQ(ok->successes, 1);
    EXPECT_EQ(QJsonDocument::fromJson(ok->body).object().value("statusCode").toInt(), 900);

    server->scriptFault(path, standin::Fault::status(901, "不可以", 1));
    auto refused = send(sync);
    EXPECT_EQ(refused->code, 901);
    EXPECT_EQ(refused->message, QStringLiteral("不可以"));

    server->scriptFault(path, standin::Fault::nonJson(1));
    auto html = send(sync);
    // Unlike 901, which the server sent, the codes from here on are the client's own: 1 for a
    // reply that does not parse, 1002 for a stall and 1001 for a server that is gone.
    EXPECT_EQ(html->code, 1);
    EXPECT_EQ(html->message, QStringLiteral("data format error !!"));

    useServer(1);
    server->scriptFault(path, standin::Fault::delay(20000, 1));
    auto stalled = send(sync);
    EXPECT_EQ(stalled->code, 1002);

    // Comes last, because nothing can be answered once the server has stopped.
    server->stop();
    auto stopped = send(sync);
    EXPECT_EQ(stopped->code, 1001);
}

TEST_F(RequestBuilders, ADownloadStreamsTheFileIntoTheLibrary) {
    // 300003 bytes with a tail unlike the rest, so a transfer that is cut short or loses its last
    // piece cannot compare equal.
    const std::string bytes = std::string(300000, 'b') + "end";
    server->storeObject("0123456789abcdef0123456789abcdef.epub", bytes);
    standin::BookSeed held;
    held.objectName = "0123456789abcdef0123456789abcdef.epub";
    server->createBook(user.uid, held);
    const QString target = library.filePath("reader/bp/0123456789abcdef0123456789abcdef.epub");
    auto outcome = std::make_shared<Outcome>();
    Listener listener(outcome);  // the download road leaves the listener to its owner
    FileEntityService().downLoadBookFile(
        token, QString::fromStdString(server->resourceBase()) + "0123456789abcdef0123456789abcdef.epub", target,
        &listener);
    ASSERT_TRUE(waitFor([&] { return outcome->reports() == 1; }));
    EXPECT_EQ(outcome->successes, 1);
    // Opened only after the report, since an earlier look could find just part of the file.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), bytes);
    // Progress has to be reported at least once; the number of reports is left open.
    EXPECT_FALSE(outcome->progress.empty());
}

// The row operations use the entity's own user and leave the caches alone.
TEST_F(RequestBuilders, RowOperationsUseTheEntitysOwnUser) {
    // Both rows carry book id 12 and differ in user and name, so a statement that matched on the
    // id alone would hit both.
    auto mine = book("7", 12, "mine", 1);
    auto guest = book("-1", 12, "guest", 1);
    EXPECT_TRUE(FileEntityService::saveBook(mine.get()));
    EXPECT_TRUE(FileEntityService::saveBook(guest.get()));
    mine->bookName = QStringLiteral("renamed");
    FileEntityService::updateBook(mine.get());
    EXPECT_EQ(Owned<FileEntity>{rows("7")}.items.at(0)->bookName, QStringLiteral("renamed"));
    EXPECT_EQ(Owned<FileEntity>{rows("-1")}.items.at(0)->bookName, QStringLiteral("guest"));
    EXPECT_TRUE(FileEntityService::removeBook(mine.get()));
    EXPECT_TRUE(Owned<FileEntity>{rows("7")}.items.isEmpty());
    // The guest's row 12 outlives the removal of user 7's row 12, so the delete matched user and
    // id together.
    EXPECT_EQ(Owned<FileEntity>{rows("-1")}.items.size(), 1);
    EXPECT_TRUE(FileUIService::FileEBookList->isEmpty());
}

}  // namespace
