/*
 * Shows a three-button menu beside a picture and carries out the chosen action.
 * showImageSelectMenu keeps a copy of the picture's area, makes its mark the current one and
 * settles who owns it. A click then reaches imageHandler, which acts on that area and mark only
 * while the mark is still current. The frame is built once and afterwards just moved and shown
 * again, so each showing has to refresh the area, the mark, the colours and the state of the
 * delete button.
 */
#include "reader/window/dialog/ImageSelectMenuUIService.h"

#include "reader/window/dialog/CurrentStress.h"
#include "reader/window/dialog/ReaderWidget.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/WindowService.h"
#include "core/foundation/model/Book.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/parse/QTBookZipFileService.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPixmap>

namespace {

// The keys become the object names by which imageHandler and button() tell the buttons apart. Both
// arrays are read with one index in build, so their order and length must match each other and its
// loop.
const char* const kKeys[] = {"note", "copy", "delete"};
const char* const kTexts[] = {"图片笔记", "复制图片", "删除笔记"};

}  // namespace

ImageSelectMenuUIService::ImageSelectMenuUIService(ReaderWidget* window, CurrentStress* current, QString fontName)
    : window(window), current(current), fontName(std::move(fontName))
{
}

ImageSelectMenuUIService::~ImageSelectMenuUIService() = default;

QPoint ImageSelectMenuUIService::place(QPoint point, QSize window, const ReadAreaConfig& area)
{
    // In a window 800 wide, x = 700 gives 900 > 800, so the menu starts at 600.
    const int x = point.x() + 200 > window.width() ? window.width() - 200 : point.x();
    // In a window 600 high with fontSize 20, y = 580 gives 630 > 600, so the menu goes to 580 - 50
    // - 20 = 510. With room below, y = 100 and lineSpace 10 give 105.
    const int y = point.y() + 50 > window.height() ? point.y() - 50 - area.fontSize : point.y() + area.lineSpace / 2;
    return QPoint(x, y);
}

Button* ImageSelectMenuUIService::button(const QString& key) const
{
    // Null before the first showing, when no button exists yet.
    return frame ? frame->findChild<Button*>(key) : nullptr;
}

void ImageSelectMenuUIService::showImageSelectMenu(ElementArea* image, Stress* mark, QPoint point)
{
    if (!image || !mark) {
        return;
    }
    area = *image;
    // The neighbours belong to the page, so the copy must not keep links to them.
    area.previousArea = nullptr;
    area.nextArea = nullptr;
    stress = mark;
    TextStress* held = window->getTextStress(mark->getNumber());
    // Stored means the window holds this very record; another record under the same number does
    // not count, and the mark is then owned as fresh.
    const bool stored = held && held->getStress() == mark;
    current->set(mark, !stored);

    window->addCloseType(CloseImageSelectMenu);
    const QPoint at = place(point, window->size(), window->getCurrentReadAreaConfig());
    if (!frame) {
        build(at);
    } else {
        frame->setGeometry(at.x(), at.y(), frame->width(), frame->height());
        frame->show();
    }
    PageStyle* style = window->getCurrentPageStyle();
    // Set at every showing, so a theme changed in between takes effect.
    content->setStyleSheet(QStringLiteral(" QWidget { background: %1; border: 0px solid %2; border-radius:5px; } ")
                               .arg(style ? style->menuBackgroundColor : QString(),
                                    style ? style->noteBorderColor : QString()));
    // A mark that is not stored has nothing to delete.
    deleteButton->setEnabled(stored);
}

void ImageSelectMenuUIService::build(QPoint at)
{
    QFont font(fontName);
    font.setPixelSize(13);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        Button* action = Button::makeSingleToolButton(QString::fromUtf8(kTexts[i]), QString(), QSize(60, 20), font);
        action->setObjectName(QLatin1String(kKeys[i]));
        connect(action, &QPushButton::clicked, this, &ImageSelectMenuUIService::imageHandler);
        row->addWidget(action);
    }
    row->addStretch();
    content = new QWidget();
    content->setFixedSize(180, 30);
    content->setLayout(row);

    frame = new QDialog(window, Qt::FramelessWindowHint);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    frame->setStyleSheet(QStringLiteral("QDialog { background:red; }"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(content, 0, 0);
    WindowService::dropShadowWindow(5, QColor(QStringLiteral("#B1B1B1")), content);
    // The search goes through the frame's descendants, so it works only after content, with the
    // buttons in its layout, has been added to the grid.
    deleteButton = frame->findChild<Button*>(QStringLiteral("delete"));
    // Ten more than the content each way, which leaves room around it for the shadow.
    frame->setGeometry(at.x(), at.y(), 190, 40);
    frame->show();
}

void ImageSelectMenuUIService::hideImageSelectMenu()
{
    if (frame) {
        // Closing only hides the dialog, so the next showing can use it again.
        frame->close();
        window->repaint();
    }
}

void ImageSelectMenuUIService::imageHandler()
{
    const QString key = sender() ? sender()->objectName() : QString();
    // Once another mark is current, the record behind stress may have been freed. The pointers are
    // compared without reading the record.
    if (!window->getAbstractReadService() || stress != current->get()) {
        return;
    }
    if (key == QLatin1String("note")) {
        noteAction();
    } else if (key == QLatin1String("copy")) {
        copyAction();
    } else if (key == QLatin1String("delete")) {
        deleteAction();
    }
}

void ImageSelectMenuUIService::noteAction()
{
    // A picture's note is a highlight with a note, whose text names the picture.
    if (stress->stressType == StressNone) {
        stress->stressType = StressHighlightNote;
        if (stress->content.empty()) stress->content = "图片";
    }
    TextStress* held = window->getTextStress(stress->getNumber());
    const bool stored = held && held->getStress() == stress;
    // The mark and its stored state are taken before the pop-ups close, so the call below does not
    // depend on what closing changes.
    Stress* mark = stress;
    window->runClose();
    // The selection is where the dialog anchors a mark not stored yet.
    window->getAbstractReadService()->getSelection()->initSelectionParameter(&area);
    // Mode 2 anchors the dialog at the stored mark's own areas, mode 1 at the selection just set
    // from the picture.
    window->showNoteDialog(mark, stored ? 2 : 1);
}

void ImageSelectMenuUIService::copyAction()
{
    // An area whose element is not a picture gives null here and ends in the hint below.
    auto* image = dynamic_cast<TextImageElement*>(area.element);
    Book* book = window->getBook();
    std::unique_ptr<QPixmap> picture;
    // Only the open book's own archive is read, whatever the element names.
    if (image && book && (image->archivePath.empty() || image->archivePath == book->path)) {
        QTBookZipFileService zip(book);
        picture.reset(zip.getImage(image->entryName));
    }
    if (picture && !picture->isNull()) {
        QApplication::clipboard()->setPixmap(*picture, QClipboard::Clipboard);
    } else {
        window->showHint(QStringLiteral("图片无法复制"));
    }
    window->closeSelectMenu();
}

void ImageSelectMenuUIService::deleteAction()
{
    TextStress* held = window->getTextStress(stress->getNumber());
    if (held && held->getStress() == stress) {
        const long long number = stress->getNumber();
        // Cleared before the deletion, so that the current mark no longer points at the record
        // being removed. Later clicks also fail imageHandler's comparison until the next showing.
        current->clear();
        window->deleteStress(number);
        window->makeNote();
    }
    window->closeSelectMenu();
    window->repaint();
}
