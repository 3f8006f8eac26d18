#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "core/foundation/model/Book.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/txt/TxtService.h"
#include "app/foundation/record/User.h"
#include "library/cache/CategoryUIService.h"
#include "library/import/BookMetaLocalService.h"
#include "library/import/FileAddService.h"
#include "library/import/TxtEncoding.h"
#include "tests/library/import/ImportFixture.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <QImageReader>
#include <QJsonArray>
#include <QTextCodec>
#include <QThreadPool>

namespace {

// UTF-16 without a byte-order mark (Qt's codecs write one).
QByteArray utf16(const QString& text, bool bigEndian) {
    // Works on UTF-16 code units, so a surrogate pair comes out as two units in their order.
    // U+5E8A becomes 8A 5E in little-endian and 5E 8A in big-endian.
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// The reproducer of UTF-8 taken for UTF-16: 1,880 bytes of Chinese and
// English lines that begin with the poem, with a NUL byte at offsets 101 and
// 203 (both between characters).
QByteArray utf8WithTwoNuls(const QString& poem) {
    // This line has 60 bytes. With a one-line poem of 16 bytes the text starts at 16 + 4 * 60 =
    // 256 bytes.
    const QByteArray english = "The moonlight before my bed looks like frost on the ground.\n";
    QByteArray text = poem.toUtf8() + english.repeated(4);
    while (text.size() < 1878) text += (text.size() % 3 ? english : poem.toUtf8());
    // Leaves room for the two NULs: 1878 + 2 = 1880. From 256 bytes, steps of 60 lead to 1936, so
    // the cut falls inside an English line and splits no character.
    text.truncate(1878);
    // The lower offset goes first. It shifts the rest by one, so the second NUL lands before what
    // was byte 202 and both offsets hold in the finished text.
    text.insert(101, '\0');
    text.insert(203, '\0');
    return text;
}

// One file content and the exact name the guess must return. "UTF16" means little-endian,
// "UTF16BE" big-endian, and "ANSI" whatever is taken for neither UTF-8 nor UTF-16.
struct CodeCase {
    const char* name;
    QByteArray bytes;
    const char* guess;
};

TEST(TxtEncodingTest, GuessesOverTheWholeSample) {
    // 1998 + 3 = 2001 bytes: a sample of 2000 bytes ends after the second byte of the character.
    // That must not count as invalid, since the file goes on.
    const QByteArray cut = QByteArray(1998, 'a') + "\xe4\xb8\xad";  // a character across byte 2000
    // Several cases form pairs. A character cut by the sample's end is still UTF-8, but one cut by
    // the file's end after two letters is "ANSI". One bad byte after 13 Chinese characters is
    // outweighed, while a lone one beside plain letters is not. Some literals are split after a
    // hex escape because a following letter from a to f would be read as part of it.
    const std::vector<CodeCase> cases = {
        {"empty", "", "UTF-8"},
        {"UTF-16 big-endian mark", "\xfe\xff\x00" "a", "UTF16BE"},
        {"UTF-16 little-endian mark", "\xff\xfe" "a\x00", "UTF16"},
        {"UTF-8 mark", "\xef\xbb\xbf" "abc", "UTF-8"},
        {"invalid after five line feeds", "a\nb\nc\nd\ne\n\xff", "ANSI"},
        {"character cut by the sample's end", cut + "more", "UTF-8"},
        {"character cut by the file's end", QByteArray("ab\xe4\xb8"), "ANSI"},
        {"lone continuation byte", "a\x80" "b", "ANSI"},
        {"four-byte character", "smile \xf0\x9f\x98\x80", "UTF-8"},
        {"GBK", QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("静夜思")), "ANSI"},
        {"one bad byte among characters", QStringLiteral("静夜思床前明月光疑是地上霜").toUtf8() + "\xff", "UTF-8"},
        {"overlong forms only", "a\xc0\xaf" "b\xe0\x80\xaf", "ANSI"},
        {"UTF-16 little-endian without mark", utf16(QStringLiteral("ab 静夜思\n"), false), "UTF16"},
        {"UTF-16 big-endian without mark", utf16(QStringLiteral("ab 静夜思\n"), true), "UTF16BE"},
        {"one stray NUL", QByteArray("plain\0text", 10), "UTF-8"},
        {"UTF-8 with two stray NULs", utf8WithTwoNuls(QStringLiteral("床前明月光\n")), "UTF-8"},
        {"English with two stray NULs",
         QByteArray("The moonlight before my bed.\n").repeated(14).insert(101, '\0').insert(203, '\0'), "UTF-8"},
        {"English UTF-16 little-endian without mark", utf16(QStringLiteral("plain text\n"), false), "UTF16"},
    };
    QTemporaryDir folder;
    for (const CodeCase& c : cases) {
        // All cases share one path, so Truncate is needed to keep the tail of a longer earlier
        // case out of a shorter one.
        const QString path = folder.path() + "/book.txt";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // The guess opens the file by its path, so the buffered bytes must be on disk before the
        // call.
        file.close();
        EXPECT_EQ(FileAddService::checkFileCode(path), QString(c.guess)) << c.name;
    }
    // A file that can't be opened gives an empty name, unlike an empty file, which counts as
    // UTF-8.
    EXPECT_EQ(FileAddService::checkFileCode(folder.path() + "/missing.txt"), QString());
}

}  // namespace

// Tests of single import steps, which need the library folder but no signed-in user.
class ImportTest : public ImportFixture {};

TEST_F(ImportTest, TxtBooksBecomeUtf8) {
    // Holds what conversion is expected to tidy: blanks and a tab around the lines and a CR before
    // the first line feed. The expected text has bare lines ended by "\n".
    const QString lines = QStringLiteral("  床前明月光  \r\n\t疑是地上霜\n");
    const QByteArray expected = QStringLiteral("床前明月光\n疑是地上霜\n").toUtf8();
    // A book that is UTF-8 already must come through byte for byte, with its blanks and CR, so
    // here input and output are the same array.
    const QByteArray utf8 = QStringLiteral("  kept as it is \r\n").toUtf8();
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray out;
    } cases[] = {
        {"gbk", QTextCodec::codecForName("GBK")->fromUnicode(lines), expected},
        {"utf16le", QByteArray("\xff\xfe") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(lines), expected},
        {"utf16be", QByteArray("\xfe\xff") + QTextCodec::codecForName("UTF-16BE")->fromUnicode(lines), expected},
        {"utf8", utf8, utf8},
        // Books in other legacy sets, told apart from GBK by how their bytes fit it.
        {"big5", QTextCodec::codecForName("Big5")->fromUnicode(QStringLiteral("舉頭望明月，\r\n低頭思故鄉。\n")),
         QStringLiteral("舉頭望明月，\n低頭思故鄉。\n").toUtf8()},
        {"shift_jis", QTextCodec::codecForName("Shift_JIS")->fromUnicode(QStringLiteral("吾輩は猫である。\n")),
         QStringLiteral("吾輩は猫である。\n").toUtf8()},
        {"windows-1252", QTextCodec::codecForName("windows-1252")->fromUnicode(QStringLiteral("Déjà vu : café crème, naïve façade, élan à côté.\n")),
         QStringLiteral("Déjà vu : café crème, naïve façade, élan à côté.\n").toUtf8()},
        // GBK with rare characters stays GBK.
        {"gbk with rare characters", QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("王喆与李堃在此。\n床前明月光\n")),
         QStringLiteral("王喆与李堃在此。\n床前明月光\n").toUtf8()},
    };
    for (const Case& c : cases) {
        // The name comes from the source bytes, which differ in each case, so no case finds the
        // copy of an earlier one.
        const QString to = libraryFile(QStringLiteral("reader/bp//%1.txt").arg(md5(c.bytes)));
        ASSERT_TRUE(FileAddService::copyTxtFile(to, source(QString(c.name) + ".txt", c.bytes))) << c.name;
        EXPECT_EQ(read(to), c.out) << c.name;
        // An existing valid copy stays as it is.
        EXPECT_TRUE(FileAddService::copyTxtFile(to, source("other.txt", "changed"))) << c.name;
        EXPECT_EQ(read(to), c.out) << c.name;
    }
    // Stands after the built samples, so those are checked even where the corpus is absent and the
    // test ends as skipped.
    const QString corpus = QString::fromStdString(Corpus::book("tang300-gbk.txt"));
    if (corpus.isEmpty()) GTEST_SKIP() << "corpus missing";
    const QString to = libraryFile("reader/bp//" + md5(read(corpus)) + ".txt");
    ASSERT_TRUE(FileAddService::copyTxtFile(to, corpus));
    const QByteArray converted = read(to);
    EXPECT_TRUE(TxtEncoding::isUtf8(converted.constData(), converted.size(), false));
    EXPECT_TRUE(QString::fromUtf8(converted).contains(QStringLiteral("床前明月光")));
}

// Every TXT book reaches the library as well-formed UTF-8 that reads as it
// was written: a few bad bytes in a UTF-8 book are replaced, not taken for
// another encoding, and forms UTF-8 forbids never pass.
TEST_F(ImportTest, TxtEncodingsGiveTheirFirstLine) {
    const QString poem = QStringLiteral("床前明月光\n疑是地上霜\n举头望明月\n低头思故乡\n");
    const QByteArray utf8 = poem.toUtf8();
    // These carry no byte-order mark. The cases with a mark put it in front, so both forms of the
    // same text are tried.
    const QByteArray le = utf16(poem, false);
    const QByteArray be = utf16(poem, true);
    // A bad byte in the second line, and a book cut inside its last character.
    QByteArray badByte = utf8;
    // The first line has 15 bytes, so its line feed is at 15 and the second line starts at 16.
    // Offset 19 lies after that line's first three-byte character: the bad byte stands between two
    // whole characters and damages neither.
    badByte.insert(utf8.indexOf('\n') + 4, '\xff');
    // Two of the character's three bytes, on a line of their own after the poem, so the poem
    // itself stays whole.
    const QByteArray cut = utf8 + QStringLiteral("完").toUtf8().left(2);
    // Overlong "/", a surrogate, a value above U+10FFFF and a lead byte that
    // starts nothing, in a book of a few hundred characters.
    const QByteArray forbidden =
        utf8.repeated(8) + "\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf8\n";
    // Each case must yield the same first and last poem line. The flag tells whether damage has to
    // show in the output.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool replaced;  // the output holds U+FFFD
    } cases[] = {
        {"UTF-8", utf8, false},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + utf8, false},
        {"GBK", QTextCodec::codecForName("GBK")->fromUnicode(poem), false},
        {"UTF-16LE with mark", "\xff\xfe" + le, false},
        {"UTF-16BE with mark", "\xfe\xff" + be, false},
        {"UTF-16LE without mark", le, false},
        {"UTF-16BE without mark", be, false},
        {"UTF-8 with one bad byte", badByte, true},
        {"UTF-8 cut in its last character", cut, true},
        {"UTF-8 with forbidden forms", forbidden, true},
        // NUL bytes are left out, not replaced: they stand for no character.
        {"UTF-8 with two stray NULs", utf8WithTwoNuls(poem), false},
        {"UTF-8 with two stray NULs and its mark", "\xef\xbb\xbf" + utf8WithTwoNuls(poem), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString to = libraryFile(QStringLiteral("reader/bp//%1.txt").arg(md5(c.bytes)));
        ASSERT_TRUE(FileAddService::copyTxtFile(to, source("book.txt", c.bytes)));
        const QByteArray out = read(to);
        QString firstLine = QString::fromUtf8(out.left(out.indexOf('\n')));
        // The output may keep a UTF-8 mark or not. Both are accepted, so a mark must not spoil the
        // comparison of the first line.
        if (firstLine.startsWith(QChar(0xFEFF))) firstLine.remove(0, 1);
        EXPECT_EQ(firstLine, QStringLiteral("床前明月光"));
        // Qt's decoder turns every ill-formed part into U+FFFD (and drops a
        // mark): well-formed text comes back as it was.
        EXPECT_EQ(QString::fromUtf8(out).toUtf8(), out.startsWith("\xef\xbb\xbf") ? out.mid(3) : out);
        // Checked in both directions: damaged books must show a replacement character, and sound
        // ones must not, which would reveal a wrong guess of their encoding.
        EXPECT_EQ(QString::fromUtf8(out).contains(QChar(0xFFFD)), c.replaced);
        // The poem's last line must survive too, so damage further up can't cost the rest of the
        // book.
        EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("低头思故乡")));
        // Also catches UTF-16 passed through unconverted: its line feed is the pair 0A 00, which
        // would leave a NUL in the file.
        EXPECT_FALSE(out.contains('\0'));
    }
}

// Follows a book from its foreign encoding through the import into the core's TXT parser, to show
// that the converted file gives chapters and not just readable bytes.
TEST_F(ImportTest, ConvertedTxtBooksOpenInTheCore) {
    const QString text = QStringLiteral("第一章 静夜思\n床前明月光\n第二章 春晓\n春眠不觉晓\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"gbk", QTextCodec::codecForName("GBK")->fromUnicode(text)},
        {"utf16le", QByteArray("\xff\xfe") + QTextCodec::codecForName("UTF-16LE")->fromUnicode(text)},
        {"utf16be", QByteArray("\xfe\xff") + QTextCodec::codecForName("UTF-16BE")->fromUnicode(text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileEntity entity;
        entity.bookPath = source(QString(c.name) + ".txt", c.bytes);
        // Goes in with the source path and comes back with the path relative to the library, which
        // is why libraryFile() can be applied to the same field further down.
        ASSERT_EQ(FileAddService::importFile(&entity), FileAddService::ImportResult::Imported);
        // The MD5 is that of the original bytes, not of the UTF-8 copy, so the same source file is
        // known again at its next import.
        EXPECT_EQ(entity.md5FileName, md5(c.bytes));

        Book book;
        book.bookId = c.name;
        book.bookType = Book::TxtType;
        book.path = libraryFile(entity.bookPath).toStdString();
        TempDir cache;
        FakeClientService client(book, cache.path());
        // The book's folder in the cache is made before the service starts; the chapter page is
        // read from it below.
        QDir().mkpath(QString::fromStdString(cache.file(client.bookName())));
        std::string information;
        // The service is given pointers to the book, the client and the message string. They are
        // declared before it, so they are destroyed after it.
        TxtService service(&book, SourceFiles::xhtmlTemplate(), &client, Mac, &information, false);
        ASSERT_TRUE(service.init()) << information;
        EXPECT_EQ(service.readModel(0, true), ParseResult::Success) << information;
        EXPECT_EQ(service.getChapterTitles(), (std::vector<std::string>{"第一章 静夜思", "第二章 春晓"}));
        // The page numbered 1 belongs to the first chapter, so it must hold that chapter's line as
        // a paragraph.
        const std::string chapter =
            TempDir::read(cache.file(client.bookName() + "/" + client.bookName() + "_1.html"));
        EXPECT_NE(chapter.find("<p>床前明月光</p>"), std::string::npos) << chapter;
        service.clear();
    }
}

TEST_F(ImportTest, CoversAreSmallThumbnailsWithTheirOwnSuffix) {
    // The suffix follows the entry's own name, "jpeg" not being shortened to "jpg", and a name
    // without a dot gets "png". A claimed 40000 x 40000 picture would need 1.6 billion pixels, so
    // it must give no thumbnail.
    struct Case {
        const char* name;
        std::string entry;
        QByteArray image;
        const char* suffix;  // "" for no thumbnail
    } cases[] = {
        {"jpeg", "cover.jpeg", jpeg(900, 1200), "jpeg"},
        {"parent folder", "../outside.jpg", jpeg(50, 60), "jpg"},
        {"no dot", "cover", jpeg(70, 90), "png"},
        {"huge header", "bomb.png", pngHeader(40000, 40000), ""},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = epub(c.name, c.entry, c.image);
        FileEntity entity;
        entity.bookPath = "reader/bp//" + md5(bytes) + ".epub";
        const QString path = libraryFile(entity.bookPath);
        // Makes sure that the copy starts without a file at the target, since the bytes read below
        // must be those of this case.
        QFile::remove(path);
        ASSERT_TRUE(FileAddService::copy(source("cover.epub", bytes), path)) << c.name;
        // Results go into the entity, so they can still be checked after the service is cleared.
        BookMetaLocalService meta(&entity, path);
        ASSERT_TRUE(meta.init()) << c.name;
        EXPECT_EQ(meta.loadBookInfo(), 0);
        meta.loadAndSaveCover();
        meta.clear();
        // The case's name was used as the EPUB's title. Title and author are checked before the
        // cover, because a rejected picture must not cost the book its metadata.
        EXPECT_EQ(entity.bookName, QString(c.name));
        EXPECT_EQ(entity.author, "Ann Author");
        if (*c.suffix == 0) {
            EXPECT_EQ(entity.coverPath, QString()) << c.name;
            continue;
        }
        // The thumbnail is named after the book file's MD5, not the picture's.
        EXPECT_EQ(entity.coverPath, "reader/btp//" + md5(bytes) + "." + c.suffix) << c.name;
        const QSize size = QImageReader(libraryFile(entity.coverPath)).size();
        // The limits are a box of 300 x 400: the 900 x 1200 cover fits it exactly when divided by
        // three. The last condition rules out a file that can't be read as a picture.
        EXPECT_TRUE(size.width() <= 300 && size.height() <= 400 && !size.isEmpty()) << c.name;
    }
    // Four cases, one without a thumbnail, leave three files. A partly written file for the huge
    // picture would show here.
    EXPECT_EQ(QDir(libraryFile("reader/btp")).entryList(QDir::Files).size(), 3);
}

TEST_F(ImportTest, CorpusBooksGiveTheirMetadata) {
    for (const char* name : {"live-manual-en.epub", "live-manual-de.epub"}) {
        const QString path = QString::fromStdString(Corpus::book(name));
        // One absent book ends the test, so the second is not tried without the first.
        if (path.isEmpty()) GTEST_SKIP() << "corpus missing";
        FileEntity entity;
        entity.bookPath = path;
        ASSERT_EQ(FileAddService::importFile(&entity), FileAddService::ImportResult::Imported) << name;
        EXPECT_FALSE(entity.bookName.isEmpty());
        EXPECT_EQ(entity.bookPath, "reader/bp//" + entity.md5FileName + ".epub");
        // An EPUB is copied unchanged, so the copy's own MD5 equals its name. A converted TXT
        // doesn't have this property.
        EXPECT_EQ(md5(read(libraryFile(entity.bookPath))), entity.md5FileName);
    }
}

// Runs an import job and waits for its outcome.
struct ImportOutcome {
    // Each flag is set by its own signal. Both stay false when the wait runs out, so callers check
    // the one they expect.
    bool finished = false;
    bool failed = false;
    QString message;
    // The entities here are the same objects the shelf takes up, so a test must not delete them.
    QList<FileEntity*> added;
};

// Imports as the shelf starts them, with the user's settings, whose book-sync
// mark stands at kMark.
class SignedInImportTest : public ImportFixture {
protected:
    // Tests compare the stored mark with this value after an import to show that the job didn't
    // move it.
    static constexpr long long kMark = 12345;

    // The base set-up comes first, because the server, user and token used here are its work. The
    // settings are opened for the user id that has just been put into the global user.
    void SetUp() override {
        ImportFixture::SetUp();
        UserService::USER->userId = QString::number(user.uid);
        UserService::USER->userToken = token;
        categoryId = int(server->defaultCategory(user.uid));
        settings = std::make_unique<UserConfigService>();
        settings->init(UserService::USER->userId);
        settings->saveBookLastTimesByUserId(kMark);
    }
    // Undoes the set-up in reverse: the settings go while the fixture beneath still stands, and
    // the global user returns to the signed-out state so that the next test doesn't inherit a
    // login.
    void TearDown() override {
        settings.reset();
        UserService::USER->userId = User::NoneLoginUserId;
        UserService::USER->userToken.clear();
        ImportFixture::TearDown();
    }
    // Runs one job to its end and returns what it reported. The job gets a raw pointer to the
    // settings, so these must outlive it.
    ImportOutcome import(QList<FileEntity*>* entities, bool registerOnly = false) {
        ImportOutcome outcome;
        // Being the context of both connections, it has the handlers run in this thread, when
        // waitFor lets events through. It is destroyed before the outcome the handlers refer to,
        // so a signal arriving after a timed-out wait reaches nothing.
        QObject receiver;  // the test's thread receives, as the shelf does
        auto* job = new FileAddService(UserService::USER->userId, token, categoryId, entities, settings.get(),
                                       registerOnly);
        // Both signals are connected before the job starts, otherwise a quick job could report
        // before anyone listens.
        QObject::connect(job, &FileAddService::addBookFinish, &receiver, [&](QList<FileEntity*>* list, QObject*, QString text) {
            outcome.finished = true;
            outcome.added = *list;
            outcome.message = text;
            // The list arrives on the heap and is the handler's to free. The pointers in it were
            // copied above and stay valid.
            delete list;
        });
        QObject::connect(job, &FileAddService::addBookFail, &receiver, [&](QObject*, QString text) {
            outcome.failed = true;
            outcome.message = text;
        });
        QThreadPool::globalInstance()->start(job);
        EXPECT_TRUE(waitFor([&] { return outcome.finished || outcome.failed; }));
        return outcome;
    }
    // What an import killed after the server's answer leaves: the file in the
    // library, its MD5 noted as sent and the server's row; returns its id.
    int killedImport(const QByteArray& bytes) {
        FileEntity sent;
        sent.bookPath = source("killed.txt", bytes);
        // An EXPECT, since the ASSERT macros return without a value and can't stand in a function
        // that returns an int.
        EXPECT_EQ(FileAddService::importFile(&sent), FileAddService::ImportResult::Imported);
        settings->addSentImports({sent.md5FileName});
        standin::BookSeed seed;
        seed.bookName = "killed";
        seed.fileType = 6;
        seed.bookPath = sent.bookPath.toStdString();
        seed.md5FileName = sent.md5FileName.toStdString();
        const int id = int(server->createBook(user.uid, seed));
        // Comes last, so that registrationsOf() counts just what the next import sends. No local
        // row has been written: that is the gap the next import has to close.
        server->clearRequestLog();
        return id;
    }
    // The batch requests since the last clearing that registered this MD5.
    int registrationsOf(const QString& md5) const {
        // Counts matches in the raw request text, so a book listed twice in one batch counts as
        // two. The search has no blank after the colon and so relies on compact JSON.
        int count = 0;
        for (const auto& request : server->requestLog())
            if (request.path == "/api/book/v1/add/batch")
                count += QString::fromStdString(request.body).count("\"md5FileName\":\"" + md5 + "\"");
        return count;
    }
    int categoryId = 0;
    std::unique_ptr<UserConfigService> settings;
};

TEST_F(SignedInImportTest, OneBatchForAMixedList) {
    const QByteArray good = epub("Good Book", "cover.jpeg", jpeg(60, 80));
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("静夜思\n"));
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QStringList paths = {source("good.epub", good), source("broken.epub", "not a zip"),
                               source("poem.txt", gbk), source("red.png", png), source("note.xyz", "x")};
    // Seven entries in the end: five from the paths, then a map and a known book added by hand.
    Owned<FileEntity> entities;
    FileUIService::makeBooks(paths, &entities.items, UserService::USER->userId);
    auto* map = new FileEntity();
    // Already a path in the library, and no file is made for it, so the import must neither copy
    // nor rename it.
    map->bookPath = "reader/bp//" + UserService::USER->userId + "_1700000000000.mindz";
    entities.items << map;
    auto* known = new FileEntity();
    // An id marks a book the server has already, so this entry must not be registered again.
    known->bookId = 7;
    known->bookPath = source("known.txt", "known");
    entities.items << known;

    // From here the log must show one single request for the whole list.
    server->clearRequestLog();
    const ImportOutcome outcome = import(&entities.items);
    ASSERT_TRUE(outcome.finished) << outcome.message.toStdString();
    // The broken book is named by its library name, the MD5 of its bytes, while the file of
    // unknown type appears under its own name.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("以下电子书无法识别   :   ") + md5("not a zip") + ".epub\n"));
    EXPECT_TRUE(outcome.message.contains("note.xyz"));

    const auto log = server->requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/api/book/v1/add/batch");
    const QJsonArray sent = json(log[0].body)["param"].toObject()["bookList"].toArray();
    // Seven entries less the broken EPUB, the unknown type and the known book leave four, in the
    // order of the list.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].toObject()["bookPath"].toString(), "reader/bp//" + md5(good) + ".epub");
    EXPECT_EQ(sent[0].toObject()["bookName"].toString(), "Good Book");
    EXPECT_EQ(sent[0].toObject()["author"].toString(), "Ann Author");
    EXPECT_EQ(sent[1].toObject()["md5FileName"].toString(), md5(gbk));  // the original's MD5
    EXPECT_EQ(sent[2].toObject()["fileType"].toInt(), 3);
    EXPECT_EQ(sent[3].toObject()["bookPath"].toString(), map->bookPath);  // a new map stays put
    for (const QJsonValue& entry : sent) EXPECT_EQ(entry.toObject()["categoryId"].toInt(), categoryId);
    // The file is named after the GBK bytes but holds the UTF-8 text.
    EXPECT_EQ(read(libraryFile("reader/bp//" + md5(gbk) + ".txt")), QStringLiteral("静夜思\n").toUtf8());

    ASSERT_EQ(outcome.added.size(), 4);
    // The shelf may take the books up after the job has reported, so its list is waited for.
    ASSERT_TRUE(waitFor([] { return FileUIService::FileEBookList->size() == 4; }));
    // The newest book stands first on the shelf, so the last one added is at its head.
    EXPECT_EQ(FileUIService::FileEBookList->first(), outcome.added.last());
    EXPECT_EQ(outcome.added.first()->author, "Ann Author");
    EXPECT_EQ(FileUIService::FileMD5Map->value(md5(good)), outcome.added.first());
    EXPECT_EQ(rows(UserService::USER->userId).size(), 4);
    // Each call of rows() hands out new objects that the caller must free.
    qDeleteAll(rows(UserService::USER->userId));
    // Only the book sync moves its mark, to what it has received.
    EXPECT_EQ(settings->getBookLastTimesByUserId(), kMark);
    // The notes of sent files matter just until the local rows are written. A finished import
    // leaves none.
    EXPECT_TRUE(settings->getSentImports().isEmpty());
}

// The guest's books handed to the user who signs in are registered as they
// are; the mark stays too.
TEST_F(SignedInImportTest, RegisterOnlyLeavesTheMark) {
    Owned<FileEntity> handed;
    auto* guestBook = new FileEntity();
    guestBook->bookName = "Guest's";
    guestBook->bookType = 6;
    // No such file is written in this test, so the job has to register the entry as given, without
    // needing the book's bytes.
    guestBook->bookPath = "reader/bp//" + md5("guest") + ".txt";
    guestBook->md5FileName = md5("guest");
    handed.items << guestBook;
    // The second argument asks for registration alone.
    ASSERT_TRUE(import(&handed.items, true).finished);
    EXPECT_EQ(rows(UserService::USER->userId).size(), 1);
    qDeleteAll(rows(UserService::USER->userId));
    EXPECT_EQ(settings->getBookLastTimesByUserId(), kMark);
}

// A copy the import made goes again when the server refuses the import (or
// it cannot be reached); after a lost answer the server may hold the book,
// so the copy stays. A file another row names stays whatever happens.
TEST_F(SignedInImportTest, ARefusedImportTakesItsCopiesAway) {
    const QByteArray shared = "a book the user has already";
    FileEntity owned;
    owned.userId = UserService::USER->userId;
    owned.bookId = 3;
    owned.bookPath = "reader/bp//" + md5(shared) + ".txt";
    // This row is what protects the file: it names the same library path that an import of the
    // same bytes would use.
    ASSERT_TRUE(BookDatabase().saveBookByUserId(&owned, owned.userId));
    QFile existing(libraryFile(owned.bookPath));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(shared);
    existing.close();

    struct Case {
        const char* name;
        standin::Fault fault;
        bool copyKept;
    } cases[] = {
        {"refused", standin::Fault::status(500, "服务器忙", 1), false},
        {"answer lost", standin::Fault::drop(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name makes the bytes, and so the library path, different in each round. A
        // copy from one case can't pass for that of another.
        const QByteArray fresh = QByteArray("a new book, ") + c.name;
        server->scriptFault("/api/book/v1/add/batch", c.fault);
        // Each import mixes a new file with one whose bytes are in the library already, so the
        // clean-up has to tell its own copy from a file that was there before.
        Owned<FileEntity> entities;
        FileUIService::makeBooks({source("fresh.txt", fresh), source("shared.txt", shared)}, &entities.items,
                                 UserService::USER->userId);
        EXPECT_TRUE(import(&entities.items).failed);
        // Both imports fail, but after a lost answer the server may have a row for the book, and
        // removing the copy would leave that row without its file.
        EXPECT_EQ(QFile::exists(libraryFile("reader/bp//" + md5(fresh) + ".txt")), c.copyKept);
        EXPECT_TRUE(QFile::exists(libraryFile(owned.bookPath)));
    }
}

// An import ended between the server's answer and the local write (the
// program killed) left its files registered on the server only. Importing
// them again takes the server's rows instead of registering them twice.
TEST_F(SignedInImportTest, AnImportEndedBeforeItsLocalWriteIsNotRegisteredAgain) {
    const QByteArray first = "first book\n";
    const QByteArray second = "second book\n";
    // The first file is in the state of a killed import, the second is new, so one list has to
    // take both ways.
    const int registered = killedImport(first);
    Owned<FileEntity> again;
    FileUIService::makeBooks({source("first.txt", first), source("second.txt", second)}, &again.items,
                             UserService::USER->userId);
    const ImportOutcome outcome = import(&again.items);
    ASSERT_TRUE(outcome.finished) << outcome.message.toStdString();
    // The first book is found by its noted MD5 and taken from the server. Only the second goes
    // into a batch.
    EXPECT_EQ(registrationsOf(md5(first)), 0);
    EXPECT_EQ(registrationsOf(md5(second)), 1);
    ASSERT_EQ(outcome.added.size(), 2);
    ASSERT_TRUE(waitFor([] { return FileUIService::FileEBookList->size() == 2; }));
    // The shelf's book must bear the id of the row the server had already, which shows that the
    // row was taken over and not made anew.
    EXPECT_EQ(FileUIService::FileMD5Map->value(md5(first))->bookId, registered);
    EXPECT_EQ(Owned<FileEntity>{rows(UserService::USER->userId)}.items.size(), 2);
    EXPECT_TRUE(settings->getSentImports().isEmpty());
    EXPECT_EQ(settings->getBookLastTimesByUserId(), kMark);

    // An import whose every file is on the server already sends no batch.
    const QByteArray third = "third book\n";
    killedImport(third);
    Owned<FileEntity> last;
    FileUIService::makeBooks({source("third.txt", third)}, &last.items, UserService::USER->userId);
    ASSERT_TRUE(import(&last.items).finished);
    EXPECT_EQ(registrationsOf(md5(third)), 0);
    // The two books from before and this one. A book taken from the server reaches the shelf even
    // though no batch was sent.
    ASSERT_TRUE(waitFor([] { return FileUIService::FileEBookList->size() == 3; }));
    EXPECT_TRUE(settings->getSentImports().isEmpty());
}

TEST_F(SignedInImportTest, NothingToSendFails) {
    Owned<FileEntity> broken;
    // Both names end in ".epub" but the bytes are no archives, so the list is empty once
    // unreadable books are dropped.
    FileUIService::makeBooks({source("a.epub", "junk a"), source("b.epub", "junk b")}, &broken.items, "1");
    const ImportOutcome unreadable = import(&broken.items);
    EXPECT_TRUE(unreadable.failed);
    // One line for each of the two unreadable books.
    EXPECT_EQ(unreadable.message.count('\n'), 2);
    EXPECT_TRUE(unreadable.message.startsWith(QStringLiteral("以下电子书无法识别")));
    QList<FileEntity*> empty;
    EXPECT_EQ(import(&empty).message, QStringLiteral("没有要添加的电子书!!"));
    // Neither import may contact the server. The log isn't cleared in this test, so set-up must
    // leave it empty as well.
    EXPECT_TRUE(server->requestLog().empty());
}

// Shows that a duplicate is recognised by its content: the shelf's book shares the MD5 of the
// file's bytes, and the answer splits the paths into new ones and a text about the known ones.
TEST_F(ImportTest, DuplicateCheckDropsKnownContent) {
    const QString known = source("known.epub", "known bytes");
    const QString fresh = source("fresh.epub", "fresh bytes");
    // The last number is the category id, which has to match the category loaded below for its
    // name to appear in the message.
    auto owned = book("1", 3, "Known", 0, 21);
    owned->md5FileName = md5("known bytes");
    // The cache takes over the released object, so it is not freed here.
    FileUIService::addToCache(owned.release(), true);
    CategoryUIService::addLoadedCategories({category("1", 21, -1, QStringLiteral("小说")).release()});

    QStringList kept;
    QString lines;
    bool answered = false;
    auto* job = new FileAddService();
    // Connected before the check is asked for, so the answer can't be missed. The job is not put
    // on the thread pool: the check is called on it directly.
    QObject::connect(job, &FileAddService::existChecked, [&](QStringList paths, QString text) {
        kept = paths;
        lines = text;
        answered = true;
    });
    job->checkExistFile({known, fresh, source("other.epub", "other bytes")});
    ASSERT_TRUE(waitFor([&] { return answered; }));
    // New files keep the order in which they were given.
    EXPECT_EQ(kept, QStringList({fresh, QString::fromStdString(serverFolder.path()) + "/other.epub"}));
    EXPECT_EQ(lines, QStringLiteral("\"小说\" 分类中已经存在 : known.epub\n"));
}
