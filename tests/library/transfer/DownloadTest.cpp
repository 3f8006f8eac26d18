/*
 * Runs the download job against the in-process server and checks what it leaves in the entity, on
 * disk and in the server's request log. The fixture points the resource base at that server and
 * signs the user in. A test then stores an object, builds a FileEntity and hands it to download(),
 * which starts the job on the global thread pool and waits for its success or failure signal.
 * Tests that read the request log clear it first, so that it holds the job's own requests.
 */
#include "account/user/UserService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/record/User.h"
#include "app/foundation/http/CloudSettings.h"
#include "library/transfer/BookDownLoadService.h"
#include "tests/library/import/ImportFixture.h"

#include <QDirIterator>
#include <QThreadPool>

class DownloadTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        // The server exists only after the base fixture's SetUp, so its address cannot be read
        // earlier.
        setResourceBase(QString::fromStdString(server->resourceBase()));
        UserService::USER->userToken = token;  // the job takes the signed-in user's
    }
    void TearDown() override {
        // The user object is shared by the whole process, so a token left here would reach the
        // next test.
        UserService::USER->userToken.clear();
        setResourceBase({});
        ImportFixture::TearDown();
    }
    // An empty url removes the key instead of storing an empty value. The reload comes after the
    // write, so that CloudSettings picks up the change.
    void setResourceBase(const QString& url) {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        if (url.isEmpty())
            settings.deleteValueByName(CloudSettings::ResourceBaseUrlKey);
        else
            settings.setStringValueByName(CloudSettings::ResourceBaseUrlKey, url);
        CloudSettings::reload();
    }

    // If both flags are still false after the wait, neither signal came in time. The relative path
    // is filled on failure only.
    struct Result {
        bool success = false;
        bool failed = false;
        QString relative;
        qint64 progress = 0;
    };
    Result download(FileEntity* entity) {
        Result result;
        // The job emits from a pool thread, so these slots are queued to the receiver's thread and
        // write to the result without a lock. When the receiver goes out of scope its connections
        // go too, and no late signal can reach a dead result.
        QObject receiver;  // the test's thread receives, as the shelf does
        auto* job = new BookDownLoadService(entity);
        QObject::connect(job, &BookDownLoadService::downLoadSuccess, &receiver, [&](FileEntity*) { result.success = true; });
        QObject::connect(job, &BookDownLoadService::downLoadFail, &receiver, [&](FileEntity*, QString, QString relative) {
            result.failed = true;
            result.relative = relative;
        });
        QObject::connect(job, &BookDownLoadService::downLoadProgress, &receiver,
                         [&](qint64 done, qint64, FileEntity*) { result.progress = done; });
        QThreadPool::globalInstance()->start(job);
        EXPECT_TRUE(waitFor([&] { return result.success || result.failed; }));
        // Delivers what is still queued, such as a last progress report, while the receiver lives.
        QCoreApplication::processEvents();
        return result;
    }
    // Every file below the test's whole temporary area except the server's data.
    QStringList libraryFiles() const {
        QStringList files;
        QDirIterator it(library.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        return files;
    }
};

TEST_F(DownloadTest, FetchesOrAdoptsAVerifiedFile) {
    const QByteArray bytes = epub("Remote", "cover.jpeg", jpeg(30, 40));
    const QString name = md5(bytes) + ".epub";
    storeHeldObject(name, bytes);
    FileEntity entity;
    entity.userId = "1";
    entity.bookId = 4;
    // Only the last part of the path counts: the request goes to "/" and the name, and on success
    // the path becomes "reader/bp//" and the name.
    entity.bookPath = "some/server/folder/" + name;
    server->clearRequestLog();
    const Result fetched = download(&entity);
    ASSERT_TRUE(fetched.success);
    EXPECT_EQ(entity.bookPath, "reader/bp//" + name);
    EXPECT_EQ(entity.isDownLoad, 1);
    EXPECT_EQ(entity.coverPath, "reader/btp//" + md5(bytes) + ".jpeg");
    EXPECT_EQ(read(libraryFile(entity.bookPath)), bytes);
    // The hash recorded at the upload first, then the file.
    ASSERT_EQ(server->requestLog().size(), 2u);
    EXPECT_EQ(server->requestLog()[0].path, "/doc/sevenfile/v1/exists");
    EXPECT_EQ(server->requestLog()[1].path, "/" + name.toStdString());

    // Present and valid: adopted without a request.
    entity.isDownLoad = 0;
    // The fetched file is still in the library, so a flag that returns to 1 with an empty log
    // shows that the job took the file it found.
    server->clearRequestLog();
    EXPECT_TRUE(download(&entity).success);
    EXPECT_EQ(entity.isDownLoad, 1);
    EXPECT_TRUE(server->requestLog().empty());
}

TEST_F(DownloadTest, FailuresLeaveNoFile) {
    const QByteArray bytes = epub("Dropped");
    const QString name = md5(bytes) + ".epub";
    storeHeldObject(name, bytes);
    // An old partial file is never taken for the book.
    QFile part(libraryFile("reader/bp/" + name + ".part"));
    part.open(QIODevice::WriteOnly);
    part.write(bytes.left(10));
    part.close();
    server->scriptFault("/" + name.toStdString(), standin::Fault::drop(1));

    struct Case {
        const char* name;
        QString bookPath;
    } cases[] = {
        {"dropped mid-stream", name},
        {"not stored (404)", md5("absent") + ".epub"},
        {"wrong content", md5("claimed") + ".epub"},
    };
    // The name is the MD5 of "claimed", not of these bytes, so the fetch itself works and the
    // check of the content has to fail.
    storeHeldObject(md5("claimed") + ".epub", "other content");
    for (const Case& c : cases) {
        FileEntity entity;
        entity.bookPath = c.bookPath;
        const Result result = download(&entity);
        EXPECT_TRUE(result.failed) << c.name;
        EXPECT_EQ(result.relative, "reader/bp//" + c.bookPath) << c.name;
        EXPECT_EQ(entity.isDownLoad, 0) << c.name;
        // The entity keeps the path it came with; the library path travels in the failure signal
        // only.
        EXPECT_EQ(entity.bookPath, c.bookPath) << c.name;
        // This also covers the old partial file, which has to be gone after the first case.
        EXPECT_TRUE(libraryFiles().isEmpty()) << c.name << " " << libraryFiles().join(' ').toStdString();
    }
}

// A TXT book's name does not tell its content, so what the resource host
// sends must have the MD5 the API recorded at the book's upload: other text,
// however well-formed, is not taken for the book.
TEST_F(DownloadTest, AFetchedFileMustHaveTheHashRecordedAtItsUpload) {
    const QString name = md5("a GBK source") + ".txt";
    storeHeldObject(name, "the owner's text\n");
    server->scriptFault("/" + name.toStdString(), standin::Fault::body("other text\n", 1));
    FileEntity entity;
    entity.bookPath = "reader/bp//" + name;
    const Result result = download(&entity);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(entity.isDownLoad, 0);
    EXPECT_TRUE(libraryFiles().isEmpty()) << libraryFiles().join(' ').toStdString();

    // The false body was scripted for one request, so the same entity now gets the stored text.
    const Result again = download(&entity);
    ASSERT_TRUE(again.success);
    EXPECT_EQ(read(libraryFile(entity.bookPath)), "the owner's text\n");
}

TEST_F(DownloadTest, HostileNamesAreRefusedBeforeAnyRequest) {
    // The last name begins like a valid one, so a check of its front alone would let it through.
    const QStringList names = {"", "..", "a/../b", "x?y#z", "%2e%2e", "/etc/passwd", "../../" + md5("a") + ".sh",
                               md5("a") + ".epub?x=1"};
    server->clearRequestLog();
    for (const QString& name : names) {
        FileEntity entity;
        entity.bookPath = name;
        EXPECT_TRUE(download(&entity).failed) << name.toStdString();
    }
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_TRUE(libraryFiles().isEmpty());

    setResourceBase("http://example.com/resource/");  // plain http off this machine
    FileEntity entity;
    // The name is well formed this time, so it is the base address that has to be refused.
    entity.bookPath = md5("a") + ".epub";
    EXPECT_TRUE(download(&entity).failed);
    EXPECT_TRUE(server->requestLog().empty());
}
