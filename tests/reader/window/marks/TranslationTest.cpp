// "翻译": the signed request, the cache, and where the answer goes.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/StressCacheDBService.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/translate/TranslateService.h"

#include <QTextEdit>

namespace {

// The digest is pinned as a constant, and the form body must carry that same digest, so
// makeFields() has to sign the raw text and not its encoded form. The argument orders differ:
// sign() takes the key last, makeFields() takes it second.
TEST(TranslateRequest, SignedFormInKeyOrder)
{
    EXPECT_EQ(QStringLiteral("1a40dad51a9f396485edc5d441c261a4"),
              TranslateService::sign(QStringLiteral("71635298457610983"), QStringLiteral("你好 world"),
                                     QStringLiteral("1234"), QStringLiteral("Xv7Rq2Lm9Kp4Wz6Tn3Bc")));
    const QString body = Parameter::formText(TranslateService::makeFields(
        QStringLiteral("71635298457610983"), QStringLiteral("Xv7Rq2Lm9Kp4Wz6Tn3Bc"), QStringLiteral("你好 world"),
        QStringLiteral("1234"), QStringLiteral("zh")));
    // Fields are sorted by name, from is filled in as auto without being passed, and the last pair
    // also ends in "&". The text is percent-encoded as UTF-8, so 你 becomes %E4%BD%A0 and the space
    // %20, not "+".
    EXPECT_EQ(QStringLiteral("appid=71635298457610983&from=auto&q=%E4%BD%A0%E5%A5%BD%20world&salt=1234&"
                             "sign=1a40dad51a9f396485edc5d441c261a4&to=zh&"),
              body);
}

class Translation : public NotesFixture {
protected:
    // One path serves both for counting requests and for scripting faults, so the two stay about
    // the same endpoint.
    static constexpr const char* kTranslate = "/api/trans/vip/translate";

    void SetUp() override
    {
        // The base goes first because the next line already uses server.
        NotesFixture::SetUp();
        server->addGlossaryEntry("river", "河");
    }
    QTextEdit* editor(OpenedWindow& window) { return window.reader->getNoteDialog()->editor(); }
    // Returns as soon as the menu item is clicked. The answer arrives later through the event
    // loop, so callers wait before reading the mark or the editor.
    Stress* translate(OpenedWindow& window, int from, const QString& text = QStringLiteral("river"))
    {
        Stress* mark = freshMark(window, from, 4, text);
        window.reader->showSelectMenu(mark, false, QPoint(100, 100));
        click(window, QStringLiteral("translate"));
        return mark;
    }
};

TEST_F(Translation, TheAnswerFillsTheEditorAndIsKeptInTheMarkAndTheCache)
{
    auto window = open();
    Stress* mark = translate(*window, 0);
    EXPECT_EQ(StressTranslation, mark->stressType);
    ASSERT_NE(nullptr, window->reader->getTextStress(mark->getNumber())) << "stored as the menu went";
    ASSERT_TRUE(waitFor([&] { return editor(*window)->toPlainText() == QStringLiteral("河"); }));
    EXPECT_EQ("河", mark->commentcontent);
    // The editor can show the answer before the row is written, so the database is read after
    // settling.
    settle(*window);
    QList<Stress*> saved = rows();
    ASSERT_EQ(1, saved.size());
    EXPECT_EQ("河", saved.first()->commentcontent);
    EXPECT_EQ(0, saved.first()->upload);
    // The rows are objects of their own, apart from the mark on the page, and the test frees them.
    qDeleteAll(saved);
    QList<StressCache> cached;
    StressCacheDBService().loadStressCacheBycontent(QStringLiteral("river"), &cached);
    ASSERT_EQ(1, cached.size());
    EXPECT_EQ("河", cached.first().commentcontent);
    EXPECT_EQ(1, requestsTo(kTranslate));

    // The same text again: from the cache, without a request.
    window->reader->runClose();
    // A new mark at another place, so its comment starts empty and can only be filled by this
    // second translation.
    Stress* again = translate(*window, 10);
    ASSERT_TRUE(waitFor([&] { return again->commentcontent == "河"; }));
    EXPECT_EQ(1, requestsTo(kTranslate));
    settle(*window);
    // Emptied first, so the count of 1 below comes from this load alone.
    cached.clear();
    StressCacheDBService().loadStressCacheBycontent(QStringLiteral("river"), &cached);
    EXPECT_EQ(1, cached.size()) << "a cached translation is not cached again";
}

TEST_F(Translation, AFailureIsShownAndTheEditorKeepsItsText)
{
    auto window = open();
    for (const standin::Fault& fault :
         {standin::Fault::body(R"({"error_code":"54001","error_msg":"Invalid Sign"})", 1), standin::Fault::drop(1),
          standin::Fault::nonJson(1)}) {
        // Without this, the wait below would be met by the message of the round before.
        window->hub.calls.clear();
        server->scriptFault(kTranslate, fault);
        translate(*window, 0, QStringLiteral("mill"));
        // Set after the click and before the wait, so a failure that cleared or replaced the
        // editor's text would be seen.
        editor(*window)->setPlainText(QStringLiteral("mine"));
        ASSERT_TRUE(waitFor([&] { return !window->hub.callsOf("showMessage").isEmpty(); }));
        EXPECT_TRUE(window->hub.callsOf("showMessage").first().arguments.first().toString().startsWith(
            QStringLiteral("翻译失败: ")));
        EXPECT_EQ(QStringLiteral("mine"), editor(*window)->toPlainText());
        window->reader->runClose();
        // The next round marks the same place again, so this round's mark has to go.
        window->reader->deleteStress(window->shownStart());
    }
}

TEST_F(Translation, AnAnswerForAMarkNoLongerShownIsDropped)
{
    auto window = open();
    // The delay holds the answer back until the first mark is closed and the second one has the
    // menu.
    server->scriptFault(kTranslate, standin::Fault::delay(500, 1));
    Stress* first = translate(*window, 0);
    window->reader->runClose();
    // Another mark takes the menu before the answer comes.
    window->reader->showSelectMenu(freshMark(*window, 10), false, QPoint(100, 100));
    settle(*window);
    // Checked after settling, since before the answer comes both texts would be empty anyway.
    EXPECT_EQ("", first->commentcontent);
    EXPECT_TRUE(editor(*window)->toPlainText().isEmpty());
}

TEST_F(Translation, ANoteOfAnotherKindGoesFirstAndAKeptTranslationIsNotAskedAgain)
{
    auto window = open();
    Stress* noted = highlight(*window, 0);
    noted->commentcontent = "my note";
    window->reader->showSelectMenu(noted, false, QPoint(100, 100));
    click(*window, QStringLiteral("translate"));
    EXPECT_EQ(StressTranslation, noted->stressType);
    // highlight() is given no text, so no exact translation is expected here. The empty case is
    // excluded because the old note may be cleared before the answer is in.
    ASSERT_TRUE(waitFor([&] { return noted->commentcontent != "my note" && !noted->commentcontent.empty(); }));
    window->reader->runClose();
    settle(*window);
    // Later requests are compared with this count, so the test doesn't depend on how many the
    // first translation took.
    const int asked = requestsTo(kTranslate);

    window->reader->showSelectMenu(noted, false, QPoint(100, 100));
    click(*window, QStringLiteral("translate"));
    settle(*window);
    EXPECT_EQ(asked, requestsTo(kTranslate));
    EXPECT_EQ(QString::fromStdString(noted->commentcontent), editor(*window)->toPlainText());
}

}  // namespace
