/*
 * Shows a counted busy indicator over the main window and runs modal message boxes. Only the
 * count's step from zero to one places and shows the indicator, and only the step back to zero
 * stops it; the same object is reused until the destructor. A text message is wrapped in a label
 * and passed to the overload that takes a widget, which adds the close button and hands the dialog
 * to the current presenter.
 */
#include "shell/main/AppCommonUIService.h"

#include "app/foundation/widget/Button.h"
#include "app/foundation/window/FunctionDialog.h"
#include "app/foundation/window/GIFAnimation.h"
#include "hub/Presenter.h"

#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

AppCommonUIService::AppCommonUIService(const QString& fontName, QWidget* mainWindow)
    : fontName(fontName), mainWindow(mainWindow) {}

AppCommonUIService::~AppCommonUIService() { delete loading; }

void AppCommonUIService::initLoading() {
    if (loading) return;
    const QString path = QString::fromLatin1(GIFAnimation::LoadingPath);
    const QSize frame = QImageReader(path).size();
    loading = new GIFAnimation(path, mainWindow);
    // Non-blocking modality: the indicator keeps input from the main window
    // while the caller's call returns at once.
    loading->setWindowModality(Qt::WindowModal);
    // An unreadable picture yields an invalid size; the indicator then keeps its own size instead
    // of being fixed to a negative one.
    if (frame.isValid()) loading->setFixedSize(frame);
    loading->setContentsMargins(0, 0, 0, 0);
}

void AppCommonUIService::startLoading() {
    initLoading();
    // With two overlapping jobs the second start ends here at count 2; the first stop leaves 1 and
    // the second reaches 0.
    if (++loadings > 1) return;
    // Placed anew at each first start, since the window may have moved; it is not repositioned
    // while showing.
    placeIndicator();
    loading->getMovie()->start();
    loading->show();
    loading->raise();
}

void AppCommonUIService::stopLoading() {
    // The zero test comes first, so the count never goes negative; a count above zero also
    // guarantees that the indicator exists.
    if (loadings == 0 || --loadings > 0) return;
    loading->stop();
}

void AppCommonUIService::placeIndicator() {
    if (!mainWindow) return;
    const QRect area = mainWindow->frameGeometry();
    loading->move(area.center() - QPoint(loading->width() / 2, loading->height() / 2));
}

void AppCommonUIService::showMessage(const QString& text) {
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* label = new QLabel;
    QFont font(fontName);
    font.setPixelSize(15);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { background:transparent; color:#212121; } "));
    label->setAlignment(Qt::AlignCenter);
    // Server messages and file names arrive here: never render them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text + QLatin1Char('\n'));
    label->setFixedWidth(180);
    label->setWordWrap(true);
    // The width is fixed and wrapping switched on before this, so the height fits the wrapped
    // lines.
    label->adjustSize();
    layout->addWidget(label);
    showMessage(container);
}

void AppCommonUIService::showMessage(QWidget* content) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(10);
    FunctionDialog holder;
    holder.make(layout, QStringLiteral(" { border:0px solid #DDDDDD; background:white; } "), nullptr);
    layout->addWidget(content, 0, Qt::AlignCenter);
    Button* close = Button::makeSingleToolButton(QStringLiteral("关 闭"), QString(), QSize(100, 30), nullptr);
    QFont font = close->font();
    font.setFamily(fontName);
    close->setFont(font);
    close->setStyleSheet(QStringLiteral(" QPushButton { background:#2EBE60; color:#FFFFFF; border:0px; } "));
    layout->addWidget(close, 0, Qt::AlignHCenter | Qt::AlignBottom);
    connect(close, &QPushButton::clicked, holder.getDialog(), &QDialog::accept);
    // The dialog's holder lives on the stack, so the presenter must be done with the dialog when
    // run returns. Without a presenter nothing is shown.
    if (Presenter* presenter = Presenter::current()) presenter->run(holder.getDialog());
}
