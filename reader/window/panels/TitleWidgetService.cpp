/*
 * Builds a title bar for a panel and recolours it. makeTitle creates the bar and keeps pointers to
 * it and its label, which updateTheme later styles from the handler's current page style, so
 * makeTitle has to come first.
 */
#include "reader/window/panels/TitleWidgetService.h"

#include "reader/window/base/ReaderHandler.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"

#include <QHBoxLayout>
#include <QLabel>

TitleWidgetService::TitleWidgetService(ReaderHandler* handler, QWidget* owner) : handler(handler), owner(owner) {}

QWidget* TitleWidgetService::makeTitle(QString text, int height)
{
    bar = new QWidget();
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    bar->setFixedHeight(height);

    const QString closePicture = QStringLiteral(":/reader/reader/windows_close_1.png");
    const QPixmap picture = PixmapService::makeScaledPixmap(closePicture);
    const IconButton close = Button::makeToolButton(picture.size(), QString(), QString(), nullptr);
    close.label->setPixmap(picture);
    connect(close.button, &QPushButton::clicked, owner, &QWidget::close);

    label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(15);
    label->setFont(font);
    // Plain text keeps any markup characters in the title visible as typed.
    label->setTextFormat(Qt::PlainText);

    // Just one of the two branches adds the button, so the title is centred in the width the
    // button leaves, not in the whole bar.
    const bool mac = SystemService::getOSName() == SystemService::MAC;
    if (mac) {
        layout->addWidget(close.button);
    }
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    if (!mac) {
        layout->addWidget(close.button);
    }
    return bar;
}

// Before makeTitle, or without a page style, this changes nothing, so it can be called early.
void TitleWidgetService::updateTheme()
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (!style || !bar) {
        return;
    }
    bar->setStyleSheet("QWidget { background: " + style->frameColor +
                       ";  border-radius: 0px;  border-top-left-radius: 5px; border-top-right-radius: 5px; "
                       "border-top:0px; }");
    label->setStyleSheet("QLabel { background: " + style->frameColor + "; color: " + style->controlTextColor +
                         "; }");
}
