/*
 * Checks that text naming outside pictures or style sheets is shown without them being loaded. The
 * first tests take the display filter and the edit box on their own, and the last two go through
 * the fixture, once by updating a label and once by painting the canvas. The node's own text keeps
 * its markup; what is filtered is the form given to the label.
 */
#include "MindViewFixture.h"

#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/view/MindTextEdit.h"
#include "mindmap/view/SafeRichText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

namespace {

// A real picture on disk that a hostile map names in every way rich text allows.
struct Picture {
    // The body runs after the members below are initialised, in their order: folder, path, url.
    // The folder goes away with this object, so a test keeps it alive while its text is in use.
    Picture() {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
    }
    QTemporaryDir dir;
    QString path = dir.filePath("secret-picture.png");
    QString url = QUrl::fromLocalFile(path).toString();
};

}  // namespace

TEST(SafeRichTextTest, DropsEverythingThatNamesAnOutsideResource) {
    Picture picture;
    const QStringList hostile = {
        "<p>a <img src=\"" + picture.url + "\" width=8 height=8> b</p>",
        "<p>a <img src=\"" + picture.path + "\"> b</p>",
        "<html><body background=\"" + picture.url + "\"><p>a b</p></body></html>",
        "<table background=\"" + picture.url + "\"><tr><td background=\"" + picture.url +
            "\">a b</td></tr></table>",
        "<p style=\"background-image: url(" + picture.url + ")\">a <span style=\"background-image: url(" +
            picture.url + ")\">b</span></p>",
        "<html><head><link rel=\"stylesheet\" href=\"" + picture.url + "\"></head><body>a b</body></html>",
        // Names in capitals, and beside text outside ASCII.
        "<P>a <IMG SRC=\"" + picture.url + "\"> b</P>",
        QString::fromUtf8("<p>a 书 <img src=\"") + picture.url + "\"> b</p>",
    };
    // The reference must vanish while the words around it remain, so dropping the whole text would
    // not do.
    for (const QString& html : hostile) {
        SCOPED_TRACE(html.toStdString());
        const QString shown = SafeRichText::forDisplay(html);
        EXPECT_FALSE(shown.contains("secret-picture")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("a")) << shown.toStdString();
    }
    // Plain text comes back unchanged and is not wrapped in markup.
    EXPECT_EQ(SafeRichText::forDisplay("NewMind"), "NewMind");
    // Rich text that names nothing is shown as it is, without a parse.
    QTextDocument edited;
    edited.setHtml("<p>a <b>b</b></p>");
    EXPECT_EQ(SafeRichText::forDisplay(edited.toHtml()), edited.toHtml());
}

TEST(SafeRichTextTest, EditBoxLoadsNothingATextNames) {
    Picture picture;
    MindTextEdit box;
    box.setHtml("<p><img src=\"" + picture.url + "\"></p>");
    // Asks the document for the picture as a layout would. The file exists, so an empty answer
    // means the box did not read it.
    const QVariant resource = box.document()->resource(QTextDocument::ImageResource, QUrl(picture.url));
    EXPECT_TRUE(resource.toByteArray().isEmpty());
    EXPECT_TRUE(resource.value<QImage>().isNull());
    // The text itself is kept: it is the map's format.
    EXPECT_TRUE(box.toHtml().contains("secret-picture"));
}

TEST_F(MindView, HostileMapIsShownWithoutLoadingAnything) {
    Picture picture;
    MindNode* branch = add(root);
    branch->text = "<html><body><p>hello <img src=\"" + picture.url + "\"></p></body></html>";
    // The label gets the filtered form, while the node keeps the text as it was set.
    views->updateLabel(branch->id, true, branch->text);
    EXPECT_TRUE(label(branch)->text().contains("hello"));
    EXPECT_FALSE(label(branch)->text().contains("secret-picture"));
    views->initEditNode(branch);
    views->editFinish();
    // Editing keeps the text's own markup; showing it still loads nothing.
    EXPECT_TRUE(branch->text.contains("secret-picture"));
    EXPECT_FALSE(label(branch)->text().contains("secret-picture"));
    // Renders the label for real, the moment at which rich text would fetch its pictures.
    label(branch)->grab();
}

TEST_F(MindView, HostileTextPaintedByTheCanvasLoadsNothing) {
    Picture picture;
    MindNode* branch = add(root);
    branch->rect.setSize(QSize(120, 40));
    // Set on the node without updateLabel, so the paint itself has to take up the new text.
    branch->text = "<p>a <img src=\"" + picture.url + "\" width=8 height=8> <span style=\"background-image: url(" +
                   picture.url + ")\">b</span></p>";
    QImage image(1000, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Clipped to the node, so this paint covers just the area searched below.
        painter.setClipRect(branch->rect);
        views->paint(&painter);
    }
    // The picture is solid red, so one red pixel would show that it was drawn. The bounds of QRect
    // are inclusive, hence <=, and ASSERT stops at the first hit instead of reporting up to 120 x
    // 40 of them.
    for (int y = branch->rect.top(); y <= branch->rect.bottom(); ++y) {
        for (int x = branch->rect.left(); x <= branch->rect.right(); ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
    }
    // The old text "NewMind" has no such letter, so this also shows that the label has taken the
    // new text.
    EXPECT_TRUE(views->getNodeLabel(branch->id)->text().contains("a"));
}
