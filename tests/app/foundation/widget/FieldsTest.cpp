/*
 * Checks the text entry helpers: a search field built by a service, the line and text edits, and
 * text eliding. The search cases share a fixture that has the service build the field and tie it
 * to a receiver counting slot calls. They change the text by keys or setText, or trigger the
 * service's actions, then read the counts and the actions' state. The moc include at the end is
 * needed because a Q_OBJECT class is declared in this source file.
 */
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/widget/SeachUIService.h"
#include "app/foundation/widget/TextEdit.h"
#include "app/foundation/widget/TextService.h"
#include "tests/support/qt/MessageCapture.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The slots are handed over by name through SLOT(), so their spelling has to match the strings in
// SearchField. A mismatch still compiles and shows up only as a count that stays at 0.
class SearchReceiver : public QObject {
    Q_OBJECT
public:
    int searches = 0;
    int clears = 0;

public slots:
    void runSeach() { ++searches; }
    void cancelSeach() { ++clears; }
};

// Member order matters: the service takes the receiver's address, and the service then builds the
// edit. Destruction runs backwards, so the parentless edit goes first through its unique_ptr and
// the receiver then deletes the service as its child.
struct SearchField {
    SearchReceiver receiver;
    SeachUIService* service = new SeachUIService(&receiver);
    std::unique_ptr<LineEdit> edit{service->makeFileSeachLineEdit(
        QSize(200, 24), "输入关键字", SLOT(runSeach()), SLOT(cancelSeach()))};
};

TEST(KitSearchField, IsBuiltAsSpecified) {
    SearchField field;
    EXPECT_EQ(field.edit->maximumSize(), QSize(200, 24));
    EXPECT_EQ(field.edit->placeholderText(), "输入关键字");
    EXPECT_EQ(field.edit->font().pixelSize(), 11);
    EXPECT_EQ(field.edit->font().weight(), 50);
    EXPECT_EQ(field.edit->focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(field.edit->hasFocus());
    EXPECT_EQ(field.edit->parent(), nullptr);
    EXPECT_EQ(field.service->parent(), &field.receiver);
}

// The field lays its text out in its own font from the start: made in a
// parent of another font, it makes no font engine of that font.
TEST(KitSearchField, MakesNoFontOfItsParent) {
    // Sizes no other case makes a font of.
    QWidget parent;
    // Only the parent has size 29, so a logged match for 29 would mean the field resolved its
    // inherited font before getting its own.
    QFont other = parent.font();
    other.setPixelSize(29);
    parent.setFont(other);
    QFont own = SeachUIService::fieldFont();
    own.setPixelSize(31);
    SearchReceiver receiver;
    auto* service = new SeachUIService(&receiver);
    // Debug output is on just around the build. The match for 31 expected below proves that the
    // log was really captured, without which a count of 0 for 29 would mean nothing.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.text.font.match.debug=true"));
    MessageCapture matches;
    service->makeFileSeachLineEdit(QSize(200, 24), "输入关键字", nullptr, nullptr, own, &parent);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.text.font.match.debug=false"));
    EXPECT_EQ(matches.count(QStringLiteral("pixelSize: 29")), 0);
    EXPECT_GT(matches.count(QStringLiteral("pixelSize: 31")), 0) << "the field's own font";
}

// The text goes "ab", "a", empty, "again", empty. The first Backspace leaves "a", so the action
// has to stay. setText() and clear() emit textChanged but not textEdited, so the second half fails
// if visibility follows typing alone.
TEST(KitSearchField, ClearActionShowsExactlyWhileThereIsText) {
    SearchField field;
    EXPECT_FALSE(field.service->getClearAction()->isVisible());
    QTest::keyClicks(field.edit.get(), "ab");
    EXPECT_TRUE(field.service->getClearAction()->isVisible());
    EXPECT_FALSE(field.service->getClearAction()->icon().isNull());
    QTest::keyClick(field.edit.get(), Qt::Key_Backspace);
    EXPECT_TRUE(field.service->getClearAction()->isVisible());
    QTest::keyClick(field.edit.get(), Qt::Key_Backspace);
    EXPECT_FALSE(field.service->getClearAction()->isVisible());
    field.edit->setText("again");
    EXPECT_TRUE(field.service->getClearAction()->isVisible());
    field.edit->clear();
    EXPECT_FALSE(field.service->getClearAction()->isVisible());
}

// The counts are cumulative: Return makes searches 1, the search icon makes it 2, and the clear
// action must leave it at 2 while raising clears to 1.
TEST(KitSearchField, ReturnAndTheIconReachTheSearchSlotTheClearActionTheOther) {
    SearchField field;
    field.edit->setText("x");
    QTest::keyClick(field.edit.get(), Qt::Key_Return);
    EXPECT_EQ(field.receiver.searches, 1);
    field.service->getSearchAction()->trigger();
    EXPECT_EQ(field.receiver.searches, 2);
    EXPECT_EQ(field.receiver.clears, 0);
    field.service->getClearAction()->trigger();
    EXPECT_EQ(field.receiver.clears, 1);
    EXPECT_EQ(field.receiver.searches, 2);
}

TEST(KitSearchField, ActionsSitAtTheirEnds) {
    SearchField field;
    const QList<QAction*> actions = field.edit->actions();
    EXPECT_TRUE(actions.contains(field.service->getClearAction()));
    EXPECT_TRUE(actions.contains(field.service->getSearchAction()));
    // The clear icon, a lookup in the style's icon theme, waits until it can show.
    EXPECT_TRUE(field.service->getClearAction()->icon().isNull());
    field.edit->setText("x");
    EXPECT_FALSE(field.service->getClearAction()->icon().isNull());
    // Loading the image by its path first tells a missing resource apart from an action that was
    // given no icon.
    ASSERT_FALSE(QPixmap(SeachUIService::SearchIconPath).isNull());
    EXPECT_FALSE(field.service->getSearchAction()->icon().pixmap(16, 16).isNull());
}

TEST(KitLineEdit, AClickNeitherMovesTheCursorNorSelects) {
    LineEdit edit;
    edit.resize(200, 24);
    edit.show();
    edit.setText("hello world");
    // 11 is the end of "hello world". A plain QLineEdit would move the cursor towards the start on
    // the press at x = 3 and select text on the drag to x = 60.
    edit.setCursorPosition(11);
    QSignalSpy pressed(&edit, &LineEdit::mousePress);
    SyntheticInput::press(&edit, QPoint(3, 12));
    SyntheticInput::move(&edit, QPoint(60, 12));
    SyntheticInput::release(&edit, QPoint(60, 12));
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(edit.cursorPosition(), 11);
    EXPECT_FALSE(edit.hasSelectedText());
    EXPECT_TRUE(edit.hasMouseTracking());
    EXPECT_FALSE(edit.testAttribute(Qt::WA_MacShowFocusRect));
}

TEST(KitTextEdit, MovesTheCursorToEitherEndWithoutSelecting) {
    TextEdit edit;
    edit.setPlainText("first line\nsecond line");
    edit.moveCursorEnd();
    // The line break counts as one position, so the end is 10 + 1 + 11 = 22, the same as the plain
    // text's length.
    EXPECT_EQ(edit.textCursor().position(), edit.toPlainText().size());
    EXPECT_FALSE(edit.textCursor().hasSelection());
    edit.moveCursorStart();
    EXPECT_EQ(edit.textCursor().position(), 0);
    EXPECT_FALSE(edit.textCursor().hasSelection());
}

TEST(KitTextService, ElidesOnlyTextsAtLeastAsWideAsTheLimit) {
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const QString text = "A fairly long title of a book";
    const int width = metrics.horizontalAdvance(text);

    EXPECT_EQ(TextService::geteElidedText(font, text, width + 1), text);
    // Half the measured width forces a cut. The result has to end in the ellipsis character and
    // fit the limit with that character included.
    const QString cut = TextService::geteElidedText(font, text, width / 2);
    EXPECT_NE(cut, text);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(cut), width / 2);
    // Exactly as wide as the limit counts as too wide.
    EXPECT_EQ(TextService::geteElidedText(font, text, width),
              metrics.elidedText(text, Qt::ElideRight, width));
    EXPECT_EQ(TextService::geteElidedText(font, QString(), 10), QString());
}

}  // namespace

#include "FieldsTest.moc"
