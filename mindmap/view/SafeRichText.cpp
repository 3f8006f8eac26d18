#include "mindmap/view/SafeRichText.h"

#include "mindmap/view/InertTextDocument.h"

#include <QPair>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

void clearBackgroundImage(QTextFormat* format) { format->clearProperty(QTextFormat::BackgroundImageUrl); }

void cleanFrame(QTextFrame* frame) {
    QTextFrameFormat frameFormat = frame->frameFormat();
    clearBackgroundImage(&frameFormat);
    frame->setFrameFormat(frameFormat);
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                clearBackgroundImage(&cellFormat);
                cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame* child : frame->childFrames()) cleanFrame(child);
}

// Every way rich text names a resource (an image's src, a background, a CSS
// url() or @import, a linked sheet's href) spells one of these words, and only
// a CSS escape could spell them otherwise.
bool mayNameAResource(const QString& text) {
    static const char* const words[] = {"src", "background", "url", "href", "import", "\\"};
    // Folded once, then searched exactly: the same matches as a search that
    // ignores case, without folding the text again for every word. ASCII text
    // (the edit box's markup) is folded byte by byte; other text by Qt, whose
    // folding takes some letters outside ASCII to these words' own.
    QByteArray ascii(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0x80) {
            const QString folded = text.toCaseFolded();
            for (const char* word : words) {
                if (folded.contains(QLatin1String(word))) return true;
            }
            return false;
        }
        ascii[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    for (const char* word : words) {
        if (ascii.contains(word)) return true;
    }
    return false;
}

}  // namespace

QString SafeRichText::forDisplay(const QString& text) {
    if (!Qt::mightBeRichText(text) || !mayNameAResource(text)) return text;
    InertTextDocument document;
    document.setHtml(text);
    cleanFrame(document.rootFrame());

    // Look first, change afterwards: edits would move the blocks and fragments being walked.
    QList<int> blocksWithImage;
    QList<QPair<int, int>> images;  // position, length
    QList<QPair<int, int>> backgrounds;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl)) blocksWithImage.append(block.position());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                images.append({fragment.position(), fragment.length()});
            } else if (fragment.charFormat().hasProperty(QTextFormat::BackgroundImageUrl)) {
                backgrounds.append({fragment.position(), fragment.length()});
            }
        }
    }
    for (int position : blocksWithImage) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        QTextBlockFormat format = cursor.blockFormat();
        clearBackgroundImage(&format);
        cursor.setBlockFormat(format);
    }
    for (const auto& range : backgrounds) {
        QTextCursor cursor(&document);
        cursor.setPosition(range.first);
        cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        clearBackgroundImage(&format);
        cursor.setCharFormat(format);
    }
    // From the end, so each removal leaves the earlier positions as they were.
    for (int i = images.size() - 1; i >= 0; --i) {
        QTextCursor cursor(&document);
        cursor.setPosition(images[i].first);
        cursor.setPosition(images[i].first + images[i].second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return document.toHtml();
}
