#include "reader/window/dialog/ReaderDialogBuilder.h"

#include "reader/window/dialog/ReaderWidget.h"
#include "reader/window/lists/ReaderCommonFrame.h"

#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/widget/TitleWidget.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/WindowService.h"
#include "app/foundation/window/WindowSurface.h"
#include "core/foundation/model/Book.h"
#include "hub/MainWindowHandler.h"
#include "reader/engine/config/ConfigCoreService.h"

#include <QGridLayout>

ReaderWidget* ReaderDialogBuilder::open(Book* book, std::unique_ptr<ConfigCoreService> config,
                                        MainWindowHandler* hub, User* user, SDKParaInfo* parameters,
                                        const QString& cacheFolder, const QString& fontName, UserFontFiles* fonts)
{
    auto* dialog = new Dialog();
    // A window of its own, flagged before it has children: changing a built
    // window's flags reparents and restyles every part of it.
    const bool windows = SystemService::getOSName() == SystemService::Windows;
    dialog->setWindowFlags(windows ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
    const int margin = windows ? 2 : 0;
    // The saved size, or without one the desktop less 100 each way; centred.
    QSize saved = config->getReaderWindowSize();
    WindowService::setDialogCenterAndSize(dialog, QSize(0, 0), saved.width() != -1 ? &saved : nullptr);
    const QSize size = dialog->size();

    auto* layout = new QGridLayout(dialog);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    auto* title = new TitleWidget();
    title->setFixedHeight(TitleHeight);
    auto* content = new QWidget();
    layout->addWidget(title, 0, 0);
    layout->addWidget(content, 1, 0);

    auto* contentLayout = new QGridLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new Splitter(Qt::Horizontal, content);
    contentLayout->addWidget(splitter);
    auto* leftFrame = new ReaderCommonFrame(splitter);
    leftFrame->setMinimumWidth(300);
    leftFrame->setMaximumWidth(qMax(300, (size.width() - 2 * margin) / 2));
    leftFrame->setMouseTracking(true);
    // The left panel starts open; a window the reader left closed folds it
    // away once its first page shows.
    title->resize(size.width(), TitleHeight);

    auto* reader = new ReaderWidget(content, splitter, dialog, leftFrame, title, margin, fontName, std::move(config),
                                    hub);
    splitter->addWidget(leftFrame);
    splitter->addWidget(reader);
    // The panel starts at its narrowest, or at the width the reader last
    // dragged it to, so the pages keep the rest of the window.
    const int panel = qBound(leftFrame->minimumWidth(), reader->getConfigCoreService()->getLeftPanelWidth(),
                             leftFrame->maximumWidth());
    splitter->setSizes({panel, qMax(0, size.width() - 2 * margin - splitter->handleWidth() - panel)});
    // What the window gains or loses later, a themed handle's width too, is the pages'.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    if (hub) {
        hub->saveCurrentOpenedReader(QString::fromStdString(book->bookId).toLongLong(), dialog);
    }
    reader->openBook(book, cacheFolder, user, parameters, fonts);
    // The book opens before the window is made and shown: its parse runs while
    // the window system makes and maps the window, not after. Laid out, the
    // hidden widgets have the sizes they are shown at.
    layout->activate();
    contentLayout->activate();
    splitter->refresh();
    reader->openBook();
    // Made now, with its window flags set: its drawing memory is made ready
    // while the window system maps the window and the first page is made.
    reader->holdFramesUntilPage(new WindowSurface(dialog));
    WindowService::showInOnePaint(dialog);
    return reader;
}
