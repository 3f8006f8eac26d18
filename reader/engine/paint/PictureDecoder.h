#pragma once

#include "reader/engine/paint/PictureStore.h"

#include <QByteArray>
#include <QRunnable>

#include <functional>
#include <memory>
#include <string>

class QThreadPool;

// Makes the pictures a store is asked for, most urgent first, until none is
// left: reads the entry, decodes it at the size it is shown at (formats that
// can decode at a smaller scale do), greys it when asked and hands it to the
// store ready to draw. Runs on the decoding pool, never on the painting
// thread; holds nothing of the painter, so it may outlive the book's window.
class PictureDecoder : public QRunnable {
public:
    // The bytes of an archive entry; empty when it cannot be read.
    using Read = std::function<QByteArray(const std::string& archive, const std::string& entry)>;

    // Reads through read when given, else from the entries of bookArchive.
    PictureDecoder(std::shared_ptr<PictureStore> store, std::string bookArchive, Read read = {});

    void run() override;

    // The picture of the bytes as the request wants it drawn; null when they
    // are not a picture.
    static QImage make(const QByteArray& bytes, const PictureStore::Request& request);

    // The process's decoding threads, shared by every book open. The
    // application's end stops them (stopAll) before it unloads what decoding
    // uses.
    static QThreadPool* pool();
    // Ends every decoder once the picture in its hands is made and waits for
    // them; what they were asked besides is forgotten. Decoders started later
    // run as usual.
    static void stopAll();

private:
    std::shared_ptr<PictureStore> store;
    std::string bookArchive;
    Read read;
};
