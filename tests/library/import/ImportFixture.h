#pragma once

#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/hook/QTFSManager.h"
#include "app/foundation/http/CloudSettings.h"
#include "tests/library/request/RequestFixture.h"
#include "tests/support/ZipFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <string>

// The library fixture with the stand-in, the Qt file-system hook (covers are
// named "archive?entry") and small book files made on the spot.
class ImportFixture : public RequestFixture {
protected:
    void SetUp() override {
        RequestFixture::SetUp();
        QTFSManager::createInstance();
    }

    // A file of the given bytes in the test's own folder (outside the library).
    QString source(const QString& name, const QByteArray& bytes) {
        const QString path = QString::fromStdString(serverFolder.path()) + QStringLiteral("/") + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Points the cloud-storage kit's upload host and the resource host at the
    // stand-in; as on every client, no key of the store is in the settings.
    void useCloudStandIn() {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(CloudSettings::UploadHostKey, QString::fromStdString(server->uploadBase()));
        settings.setStringValueByName(CloudSettings::ResourceBaseUrlKey, QString::fromStdString(server->resourceBase()));
        CloudSettings::reload();
    }
    // The API server issues upload tokens that the upload host refuses, so
    // every kit upload fails there.
    void refuseUploads() {
        server->scriptFault("/doc/sevenfile/v1/token",
                            standin::Fault::body(R"({"statusCode":900,"msg":"成功","data":"not:a:token"})"));
    }
    // A stored object that a book of the test's user holds, as after its upload
    // on another device: the resource host serves it to that user.
    void storeHeldObject(const QString& name, const QByteArray& bytes) {
        server->storeObject(name.toStdString(), bytes.toStdString());
        standin::BookSeed seed;
        seed.bookPath = ("reader/bp//" + name).toStdString();
        seed.objectName = name.toStdString();
        server->createBook(user.uid, seed);
    }
    QString libraryFile(const QString& relative) const { return library.path() + QStringLiteral("/") + relative; }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray jpeg(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }
    // A PNG signature and header that claim the size, and nothing to decode.
    static QByteArray pngHeader(quint32 width, quint32 height) {
        QByteArray chunk("IHDR");
        char size[8];
        qToBigEndian(width, size);
        qToBigEndian(height, size + 4);
        chunk.append(size, 8).append("\x08\x02\x00\x00\x00", 5);
        char crc[4];
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), chunk.size())), crc);
        return QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12) + chunk + QByteArray(crc, 4);
    }
    // An EPUB with title, author, publisher and, when coverEntry is set, the
    // cover image under that href (relative to the package folder).
    static QByteArray epub(const std::string& title, const std::string& coverEntry = "",
                           const QByteArray& cover = QByteArray()) {
        std::string manifest = "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>";
        std::string meta;
        if (!coverEntry.empty()) {
            manifest += "<item id=\"cover-img\" href=\"" + coverEntry + "\" media-type=\"image/jpeg\"/>";
            meta = "<meta name=\"cover\" content=\"cover-img\"/>";
        }
        const std::string opf =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
            "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + title
            + "</dc:title><dc:creator>Ann Author</dc:creator><dc:publisher>Pub House</dc:publisher>" + meta
            + "</metadata><manifest>" + manifest + "</manifest><spine><itemref idref=\"c1\"/></spine></package>";
        ZipFixture zip = ZipFixture::epub();
        zip.deflated("OEBPS/content.opf", opf)
            .deflated("OEBPS/ch1.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + title
                                             + "</p></body></html>");
        if (!coverEntry.empty()) {
            std::string entry = "OEBPS/" + coverEntry;
            if (coverEntry.rfind("../", 0) == 0) entry = coverEntry.substr(3);
            zip.stored(entry, cover.toStdString());
        }
        const std::string bytes = zip.bytes();
        return QByteArray(bytes.data(), int(bytes.size()));
    }
    static QString md5(const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
};
