/*
 * Uploads library books through FileUpLoadService to the in-process server, and runs the storage
 * and existence jobs on their own as well. A test makes a book with shelfBook() or shelfFile(),
 * which writes the file and registers it with the server, uploads it, and compares the recorded
 * Outcome with the server's request log. A new file goes through the existence check, the token
 * request, the kit's puts and the confirmation; a file already stored goes from the check straight
 * to the confirmation. The signed-in user and the kit's state are shared by the process, so the
 * fixture sets them before each test and resets them after it.
 */
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"
#include "library/request/FileEntityService.h"
#include "library/transfer/BookDownLoadService.h"
#include "library/transfer/FileExistService.h"
#include "library/transfer/FileStorageService.h"
#include "library/transfer/FileUpLoadService.h"
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitTesting.h"
#include "tests/library/import/ImportFixture.h"
#include "tests/support/http/HostilePeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>

class UploadTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        // Paired with the cleanup in TearDown, and done before any test can start an upload.
        Qiniu_Global_Init(-1);
        useCloudStandIn();
        UserService::USER->userId = QString::number(user.uid);
        UserService::USER->userToken = token;
    }
    void TearDown() override {
        // Undoes the 1024-byte blocks that some tests set. The token test sends 2000 bytes and
        // counts on a single block, so a size left over from another test would break it.
        CloudKit_SetBlockSize(0);
        Qiniu_Global_Cleanup();
        UserService::USER->userId = User::NoneLoginUserId;
        UserService::USER->userToken.clear();
        ImportFixture::TearDown();
    }
    // A library book of the given bytes, known to the server under a new id.
    FileEntity* shelfBook(const QByteArray& bytes) { return shelfFile(user.uid, md5(bytes) + ".epub", bytes); }
    // The user's library file of the name with the given bytes (the file of
    // the user before), known to the server as that user's under a new id.
    FileEntity* shelfFile(std::int64_t uid, const QString& name, const QByteArray& bytes, int type = 5) {
        // Users share one library folder, so a second call with the same name overwrites the file
        // of the first. The earlier entity then points at the new bytes, and its own are left on
        // the server only.
        QFile file(libraryFile("reader/bp/" + name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        file.close();
        standin::BookSeed seed;
        seed.bookName = "Book";
        seed.fileType = type;
        seed.bookPath = ("reader/bp//" + name).toStdString();
        // The first 32 characters are the MD5 in hex, which cuts off the extension.
        seed.md5FileName = name.left(32).toStdString();
        auto* entity = new FileEntity();
        entity->userId = QString::number(uid);
        entity->bookId = int(server->createBook(uid, seed));
        entity->bookPath = "reader/bp//" + name;
        entity->bookType = type;
        // The fixture's list keeps the entity, so tests use the returned pointer without deleting
        // it.
        books.items << entity;
        FileEntityService::saveBook(entity);
        return entity;
    }
    // Changes the user on whose behalf later jobs run, while entities keep the userId they were
    // made with. Call it before uploading or downloading an item of that user.
    void signIn(const standin::SeededUser& who) {
        UserService::USER->userId = QString::number(who.uid);
        UserService::USER->userToken = QString::fromStdString(who.token);
    }
    // The item's file on another device of its user: fetched into a library
    // folder where it is not yet; its bytes, or nothing when it failed.
    std::optional<QByteArray> downloadElsewhere(FileEntity* entity) {
        // With a valid file in place the job would adopt it without a request, so the file is
        // removed and the flag cleared to force a real fetch.
        QFile::remove(libraryFile(entity->bookPath));
        entity->isDownLoad = 0;
        bool ended = false;
        bool fetched = false;
        QObject receiver;
        auto* job = new BookDownLoadService(entity);
        // Both signals end the wait, but success alone sets fetched. The caller can thus tell a
        // failure, which gives no value, from a file that is merely empty.
        QObject::connect(job, &BookDownLoadService::downLoadSuccess, &receiver, [&](FileEntity*) { ended = fetched = true; });
        QObject::connect(job, &BookDownLoadService::downLoadFail, &receiver, [&](FileEntity*, QString, QString) { ended = true; });
        QThreadPool::globalInstance()->start(job);
        EXPECT_TRUE(waitFor([&] { return ended; }));
        QCoreApplication::processEvents();
        if (!fetched) return std::nullopt;
        return read(libraryFile(entity->bookPath));
    }
    struct Outcome {
        bool success = false;
        QString failure;
        FileEntity* failed = nullptr;
        QList<qint64> progress;
        qint64 total = 0;
        bool ended() const { return success || !failure.isEmpty(); }
    };
    // The slots have no receiver object, so they run in whichever thread emits, and the outcome
    // must outlive the upload. Callers therefore declare the outcome before the controller. The
    // connections are made before the upload starts, so that an immediate failure is not missed.
    void start(FileUpLoadService* upload, FileEntity* entity, Outcome* outcome) {
        QObject::connect(upload, &FileUpLoadService::success, [outcome](FileEntity*) { outcome->success = true; });
        QObject::connect(upload, &FileUpLoadService::fail, [outcome](FileEntity* item, QString text) {
            outcome->failed = item;
            // ended() recognises a failure by its text, so an empty one is replaced; otherwise the
            // wait would run to its time-out.
            outcome->failure = text.isEmpty() ? "?" : text;
        });
        QObject::connect(upload, &FileUpLoadService::progress, [outcome](qint64 done, qint64 total, FileEntity*) {
            outcome->progress << done;
            outcome->total = total;
        });
        upload->upLoadFile(entity);
    }
    Outcome upload(FileEntity* entity) {
        Outcome outcome;
        FileUpLoadService controller(UserService::USER);
        start(&controller, entity, &outcome);
        EXPECT_TRUE(waitFor([&] { return outcome.ended(); }));
        // Lets queued events arrive while the controller still exists.
        QCoreApplication::processEvents();
        return outcome;
    }
    // Gives the paths in the order of the log, whoever sent them, so a test clears the log before
    // the upload it wants to look at.
    std::vector<std::string> paths() const {
        std::vector<std::string> list;
        for (const auto& request : server->requestLog()) list.push_back(request.path);
        return list;
    }
    Owned<FileEntity> books;
};

TEST_F(UploadTest, StorageCheckAnswersOkOrFails) {
    FileEntity* entity = shelfBook("stored book");
    struct Case {
        const char* name;
        std::optional<standin::Fault> fault;
        const char* expected;  // "true", "false" or the failure text
    } cases[] = {
        {"room", std::nullopt, "true"},
        {"no data", standin::Fault::noData(1), "data format error !!"},
        {"full", standin::Fault::body("{\"statusCode\":900,\"msg\":\"ok\",\"data\":{\"ok\":false}}", 1), "false"},
    };
    // A full store is an answer and comes through finish with false, while a reply without data is
    // a failure and comes through fail. Both end in the same string, so one comparison also shows
    // which signal was sent.
    for (const Case& c : cases) {
        if (c.fault) server->scriptFault("/api/book/v1/checkFileStorage", *c.fault);
        QString answer;
        QObject receiver;  // the test's thread receives, as the shelf does
        auto* job = new FileStorageService(token, entity);
        QObject::connect(job, &FileStorageService::finish, &receiver, [&](bool ok, FileEntity*) { answer = ok ? "true" : "false"; });
        QObject::connect(job, &FileStorageService::fail, &receiver, [&](QString text) { answer = text; });
        QThreadPool::globalInstance()->start(job);
        ASSERT_TRUE(waitFor([&] { return !answer.isEmpty(); })) << c.name;
        EXPECT_EQ(answer, QString(c.expected)) << c.name;
    }
}

TEST_F(UploadTest, NewFileGoesUpInBlocksThenIsConfirmed) {
    CloudKit_SetBlockSize(1024);
    // The size is 2972 bytes, which makes blocks of 1024, 1024 and 924. Progress therefore has to
    // pass 1024 and 2048 and end at 2972.
    const QByteArray bytes(3 * 1024 - 100, 'b');
    FileEntity* entity = shelfBook(bytes);
    server->clearRequestLog();
    const Outcome outcome = upload(entity);
    ASSERT_TRUE(outcome.success) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.total, bytes.size());
    EXPECT_TRUE(std::is_sorted(outcome.progress.begin(), outcome.progress.end()));
    EXPECT_TRUE(outcome.progress.contains(1024) && outcome.progress.contains(2048));
    EXPECT_EQ(outcome.progress.last(), bytes.size());
    EXPECT_EQ(server->objectBytes((md5(bytes) + ".epub").toStdString()), bytes.toStdString());
    EXPECT_EQ(paths().front(), "/doc/sevenfile/v1/exists");
    EXPECT_EQ(paths().back(), "/api/book/v1/confirm");
    // The used size need not be there yet when success is reported, so it is waited for.
    ASSERT_TRUE(waitFor([&] { return UserService::USER->usedSize > 0; }));
    const QList<FileEntity*> stored = rows(UserService::USER->userId);
    EXPECT_EQ(stored.size(), 1);
    for (const FileEntity* row : stored) EXPECT_EQ(row->isUpLoad, entity->isUpLoad);
    // The rows are separate objects that belong to the test, not to the fixture's list.
    qDeleteAll(stored);

    // Already stored: confirmed without the kit.
    entity->isUpLoad = 0;
    // The flag is back at 0 but the object is still on the server, so neither a token request nor
    // a put may appear.
    server->clearRequestLog();
    EXPECT_TRUE(upload(entity).success);
    EXPECT_EQ(paths(), std::vector<std::string>({"/doc/sevenfile/v1/exists", "/api/book/v1/confirm"}));
}

// The application holds no key of the store: every upload goes up under the
// token the API server issued for the item's book, which names that object
// and this user alone.
TEST_F(UploadTest, EveryUploadGoesUpUnderTheTokenTheApiIssuedForItsBookAndUser) {
    const QByteArray bytes(2000, 't');
    FileEntity* entity = shelfBook(bytes);
    const std::string name = (md5(bytes) + ".epub").toStdString();
    server->clearRequestLog();
    const Outcome outcome = upload(entity);
    ASSERT_TRUE(outcome.success) << outcome.failure.toStdString();
    EXPECT_EQ(server->objectBytes(name), bytes.toStdString());
    const std::vector<std::string> sent = paths();
    // The existence check, the token, at least one put and the confirmation make four. The
    // assertion also guards the indexing below.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "/doc/sevenfile/v1/exists");
    EXPECT_EQ(sent[1], "/doc/sevenfile/v1/token");
    EXPECT_EQ(sent.back(), "/api/book/v1/confirm");
    int puts = 0;
    for (const auto& request : server->requestLog()) {
        if (request.service != "upload") continue;
        ++puts;
        // Drops the scheme word and its space, eight characters in all, and leaves the bare token.
        const QByteArray token = QByteArray::fromStdString(request.headers.at("authorization")).mid(8);
        // The token's parts are joined by colons and the last one is the policy, JSON in URL-safe
        // Base64. Its scope has the form bucket:name, which ties the token to this one object.
        const QJsonObject policy =
            QJsonDocument::fromJson(QByteArray::fromBase64(token.mid(token.lastIndexOf(':') + 1),
                                                           QByteArray::Base64UrlEncoding))
                .object();
        EXPECT_EQ(policy.value("scope").toString().toStdString(), server->kitKeys().bucket + ":" + name);
        EXPECT_EQ(policy.value("endUser").toString(), QString::number(user.uid));
    }
    EXPECT_EQ(puts, 2) << "one block and the file";
}

// Under a TXT book's name (the MD5 of the file it came from) another user
// stored other text first, with an ordinary token of the API. The owner's
// upload does not take that text for its own: its own goes up, and the
// owner's other device downloads the owner's text; the other user keeps theirs.
TEST_F(UploadTest, TextAnotherUserStoredFirstUnderTheNameIsNotAdopted) {
    const QString name = md5("the shared source file, GBK") + ".txt";
    const QByteArray othersText = "someone else's text\n";
    const QByteArray ownText = "床前明月光\n";
    const standin::SeededUser other = server->createUser("13800000009", "secret-9");
    signIn(other);
    FileEntity* theirs = shelfFile(other.uid, name, othersText, 6);
    // The other user's upload has to be complete, so that the name is already taken when the owner
    // comes to it.
    ASSERT_TRUE(upload(theirs).success);

    signIn(user);
    // Both entities now have the same library path, and this call has replaced the other user's
    // local text. The last download below can get that text from the server only.
    FileEntity* mine = shelfFile(user.uid, name, ownText, 6);
    const Outcome outcome = upload(mine);
    ASSERT_TRUE(outcome.success) << outcome.failure.toStdString();
    EXPECT_EQ(downloadElsewhere(mine), ownText);

    // The download job takes the token of the signed-in user, so the user has to change back
    // before the other item is fetched.
    signIn(other);
    EXPECT_EQ(downloadElsewhere(theirs), othersText);
}

TEST_F(UploadTest, ReplyWithoutDataInTheExistenceOrConfirmStepFailsTheItem) {
    const struct {
        const char* path;
        std::vector<std::string> sent;
    } cases[] = {
        {"/doc/sevenfile/v1/exists", {"/doc/sevenfile/v1/exists"}},
        {"/api/book/v1/confirm", {"/doc/sevenfile/v1/exists", "/api/book/v1/confirm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Putting the path into the bytes gives each round its own MD5 and so its own object,
        // untouched by the round before.
        const QByteArray bytes = QByteArray("book for ") + c.path;
        FileEntity* entity = shelfBook(bytes);
        // Stored already, so the kit has no part in it.
        server->storeObject((md5(bytes) + ".epub").toStdString(), bytes.toStdString());
        server->scriptFault(c.path, standin::Fault::noData(1));
        server->clearRequestLog();
        const Outcome outcome = upload(entity);
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.failed, entity);
        EXPECT_EQ(outcome.failure, QStringLiteral("data format error !!"));
        // After a bad existence reply the upload stops there, and no confirmation is sent.
        EXPECT_EQ(paths(), c.sent);
    }
}

// A book whose library name is not the library's own form sends nothing; the
// check still outlives its report and then goes on its own thread.
TEST_F(UploadTest, InvalidFileNameFailsWithoutARequest) {
    FileEntity* entity = shelfBook("badly named");
    // The name is changed only now, because shelfBook() gives every book a valid MD5 name.
    entity->bookPath = QStringLiteral("reader/bp//notes.epub");
    server->clearRequestLog();
    // The pointer becomes null when the job is deleted, so the test can watch for that without
    // touching freed memory.
    QPointer<FileExistService> check = new FileExistService(token, entity);
    QObject receiver;
    QString failure;
    bool aliveInSlot = false;
    // A queued slot runs in the test's thread some time after the emit. A job that deleted itself
    // right after reporting could be gone by then, and aliveInSlot would stay false.
    QObject::connect(check, &FileExistService::error, &receiver, [&](FileEntity*, QString text) {
        failure = text;
        aliveInSlot = !check.isNull();
    }, Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(check);
    ASSERT_TRUE(waitFor([&] { return !failure.isEmpty(); }));
    EXPECT_EQ(failure, QStringLiteral("文件名无效"));
    EXPECT_TRUE(aliveInSlot);
    EXPECT_TRUE(waitFor([&] { return check.isNull(); }));
    EXPECT_TRUE(paths().empty());
}

TEST_F(UploadTest, KitFailureEndsWithoutConfirm) {
    refuseUploads();
    FileEntity* entity = shelfBook("refused book");
    server->clearRequestLog();
    const Outcome outcome = upload(entity);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.failure.isEmpty());
    // Requests made before the put may be in the log; only the confirmation must be missing, since
    // it would record a file that never arrived.
    for (const std::string& path : paths()) EXPECT_NE(path, "/api/book/v1/confirm");
}

TEST_F(UploadTest, UploadsRunOneAtATime) {
    CloudKit_SetBlockSize(1024);
    FileEntity* first = shelfBook(QByteArray(8 * 1024, 'x'));
    FileEntity* second = shelfBook(QByteArray(4 * 1024, 'y'));
    server->clearRequestLog();
    Outcome one;
    Outcome two;
    // Two separate controllers are used, so the order has to hold between controllers and not just
    // within one.
    FileUpLoadService a(UserService::USER);
    FileUpLoadService b(UserService::USER);
    start(&a, first, &one);
    start(&b, second, &two);
    ASSERT_TRUE(waitFor([&] { return one.ended() && two.ended(); }));
    EXPECT_TRUE(one.success && two.success);
    // One file's blocks and its making all go up before any block of the other.
    std::vector<std::string> uploads;
    // The log also holds API requests of both items, which may mix freely, so only those of the
    // upload service are kept.
    for (const auto& request : server->requestLog())
        if (request.service == "upload") uploads.push_back(request.path);
    const auto firstFile = std::find_if(uploads.begin(), uploads.end(),
                                        [](const std::string& path) { return path.find("mkfile") != std::string::npos; });
    ASSERT_NE(firstFile, uploads.end());
    // The files have 8 and 4 blocks, and either may go first. Counting the puts before the first
    // mkfile gives 8 or 4 when one file went up alone; with two blocks of the larger file in
    // between, the smaller would give 6.
    const auto blocksBefore = firstFile - uploads.begin();
    EXPECT_TRUE(blocksBefore == 8 || blocksBefore == 4) << blocksBefore;
}

// A host that answers a byte at a time, never slowly enough for the kit's
// stall time-out, holds an upload only until the deadline the request layer
// gives uploads (the setting DownloadDeadlineSeconds).
TEST_F(UploadTest, TheKitsUploadEndsAtTheRequestLayersDeadline) {
    auto peer = std::make_unique<HostilePeer>();
    peer->script({{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n"}, {"x", 100000, 200}});
    {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(CloudSettings::UploadHostKey, QString::fromStdString(peer->url("")));
        settings.setStringValueByName(NetworkSettings::DownloadDeadlineSecondsKey, QStringLiteral("2"));
        // The host and the deadline belong to different settings classes, so both are reloaded
        // before the upload starts.
        CloudSettings::reload();
        NetworkSettings::reload();
    }
    FileEntity* entity = shelfBook("a book for a slow host");
    Outcome outcome;
    FileUpLoadService controller(UserService::USER);
    // Connected by hand, because start() would call upLoadFile() and this test needs
    // forceUpLoadFile().
    QObject::connect(&controller, &FileUpLoadService::fail, [&outcome](FileEntity*, QString text) {
        outcome.failure = text.isEmpty() ? "?" : text;
    });
    QObject::connect(&controller, &FileUpLoadService::success, [&outcome](FileEntity*) { outcome.success = true; });
    controller.forceUpLoadFile(entity);
    // The answer is kept before the peer goes away. Without its host the upload ends anyway, so
    // the second wait alone would hide a missed deadline; that wait is there so the controller is
    // not destroyed under a running put.
    const bool ended = waitFor([&] { return outcome.ended(); });
    peer.reset();  // a put still running ends with its host
    EXPECT_TRUE(ended) << "the upload outlived its deadline by far";
    EXPECT_TRUE(waitFor([&] { return outcome.ended(); }));
    EXPECT_FALSE(outcome.success);
    {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        // A deadline of 2 seconds left in the settings would cut short the transfers of later
        // tests.
        settings.deleteValueByName(NetworkSettings::DownloadDeadlineSecondsKey);
        NetworkSettings::reload();
    }
}
