// The picture menu: where it opens, note, copy and delete.
#include "tests/reader/window/marks/NotesFixture.h"

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/window/dialog/ImageSelectMenuUIService.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "tests/support/ZipFixture.h"
#include "tests/support/qt/PngBytes.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QTextEdit>

namespace {

// Each case passes the point clicked, the window size and the text settings, and expects the
// menu's top left corner. With room on every side the menu keeps the click's x and opens 10 pixels
// below it: (100, 100) gives (100, 110).
TEST(ImageMenuPlacement, KeepsLeftOfTheRightEdgeAndGoesAboveNearTheBottom)
{
    ReadAreaConfig area;
    area.fontSize = 18;
    area.lineSpace = 21;
    const QSize window(1000, 800);
    EXPECT_EQ(QPoint(100, 110), ImageSelectMenuUIService::place({100, 100}, window, area));
    // A click at x 900 is only 100 pixels from the right edge, so x is held at 800, which is 200
    // short of the width of 1000; y is worked out as before.
    EXPECT_EQ(QPoint(800, 110), ImageSelectMenuUIService::place({900, 100}, window, area));
    // Ten pixels below 760 would leave 30 of the window's 800, so the menu goes above the click
    // instead: 760 - 68 = 692.
    EXPECT_EQ(QPoint(100, 692), ImageSelectMenuUIService::place({100, 760}, window, area));
}

class ImageMenu : public NotesFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, and book is set last, so the tests open the picture book
        // whatever the base had put there.
        NotesFixture::SetUp();
        ZipFixture epub = ZipFixture::epub();
        epub.deflated("OEBPS/content.opf",
                      R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0" )"
                      R"(unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">)"
                      R"(<dc:title>Pictures</dc:title><dc:identifier id="id">p</dc:identifier></metadata>)"
                      R"(<manifest><item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)"
                      R"(<item id="p" href="pic.png" media-type="image/png"/></manifest>)"
                      R"(<spine><itemref idref="c"/></spine></package>)");
        epub.deflated("OEBPS/c.xhtml", R"(<html xmlns="http://www.w3.org/1999/xhtml"><body>)"
                                       R"(<p>Words before the picture of the mill.</p><p><img src="pic.png"/></p>)"
                                       R"(</body></html>)");
        // The entry name has to match the one pictureArea() gives its element, and the 7 by 5 size
        // is how the copy test recognises the picture.
        epub.stored("OEBPS/pic.png", pngBytes(7, 5));
        book = epub.writeTo(folder.file("pictures.epub"));
    }
    // The picture's area as the engine hands it, at the shown page's start.
    ElementArea pictureArea(OpenedWindow& window, const std::string& archive = std::string())
    {
        ElementArea area;
        area.position.fromNumber(window.shownStart());
        area.xStart = 100;
        area.xEnd = 107;
        area.yStart = 100;
        area.yEnd = 105;
        // The area holds only a raw pointer and the fixture owns the element. A second call
        // destroys the first element, so an area from an earlier call must not be used after it.
        element = std::make_unique<TextImageElement>(archive, "OEBPS/pic.png", false, nullptr, nullptr);
        area.element = element.get();
        return area;
    }
    Stress* pictureMark(OpenedWindow& window, ElementArea& area)
    {
        // A picture is a single element, so the mark starts and ends at the same position.
        // release() gives up ownership, leaving the tests a raw pointer to hand to the menu.
        return window.reader->getStressUIService()->getStore()->makeStress(&area.position, &area.position).release();
    }
    std::unique_ptr<TextImageElement> element;
};

TEST_F(ImageMenu, CopyPutsTheBooksPictureOnTheClipboardAndNothingElse)
{
    auto window = open();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emptied first, so that a picture left from before cannot satisfy the size check.
    clipboard->clear();
    ElementArea area = pictureArea(*window);
    window->reader->showImageSelectMenu(&area, pictureMark(*window, area), QPoint(100, 100));
    ImageSelectMenuUIService* menu = window->reader->getImageMenu();
    ASSERT_NE(nullptr, menu->button(QStringLiteral("copy")));
    menu->button(QStringLiteral("copy"))->click();
    EXPECT_EQ(QSize(7, 5), clipboard->pixmap().size());
    EXPECT_FALSE(menu->menu()->isVisible());

    // A picture said to be in another archive is not read.
    clipboard->clear();
    // Only the archive differs from the first case; the entry name is the same. With the clipboard
    // emptied again, a null pixmap shows that this click copied nothing.
    ElementArea elsewhere = pictureArea(*window, folder.file("other.epub"));
    window->reader->showImageSelectMenu(&elsewhere, pictureMark(*window, elsewhere), QPoint(100, 100));
    menu->button(QStringLiteral("copy"))->click();
    EXPECT_TRUE(clipboard->pixmap().isNull());
}

TEST_F(ImageMenu, NoteAlwaysOpensTheDialogAndDeleteRemovesTheStoredNote)
{
    auto window = open();
    ElementArea area = pictureArea(*window);
    Stress* mark = pictureMark(*window, area);
    window->reader->showImageSelectMenu(&area, mark, QPoint(100, 100));
    ImageSelectMenuUIService* menu = window->reader->getImageMenu();
    EXPECT_FALSE(menu->button(QStringLiteral("delete"))->isEnabled()) << "nothing stored to delete";
    menu->button(QStringLiteral("note"))->click();
    ASSERT_TRUE(window->reader->isShowNoteDialog());
    // The choice of note changes the mark itself, before any text is typed. Its content is a fixed
    // word for "picture", as there is no selected text to quote.
    EXPECT_EQ(StressHighlightNote, mark->stressType);
    EXPECT_EQ("图片", mark->content);
    window->reader->getNoteDialog()->editor()->setPlainText(QStringLiteral("a mill"));
    window->reader->runClose();
    // Closing the dialog is what stores the note, so from here on the mark can be found by its
    // number.
    ASSERT_NE(nullptr, window->reader->getTextStress(mark->getNumber()));

    const QPoint before = menu->menu()->pos();
    // The same mark again at another point: the menu has to move, and delete is now enabled
    // because the note is stored.
    window->reader->showImageSelectMenu(&area, mark, QPoint(300, 200));
    EXPECT_NE(before, menu->menu()->pos());
    EXPECT_TRUE(menu->button(QStringLiteral("delete"))->isEnabled());
    menu->button(QStringLiteral("delete"))->click();
    // Looked up through the area's position, so the check does not depend on mark outliving the
    // deletion.
    EXPECT_EQ(nullptr, window->reader->getTextStress(area.position.getCurrentNumber()));
    settle(*window);
    QList<Stress*> saved = rows();
    ASSERT_EQ(1, saved.size());
    // Deleting keeps the table row and flags it, so one row is still expected here.
    EXPECT_EQ(1, saved.first()->deleted);
    qDeleteAll(saved);
}

}  // namespace
