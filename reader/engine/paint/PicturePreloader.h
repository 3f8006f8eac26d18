#pragma once

#include <QRunnable>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class DecodedPictures;

// Reads and decodes book pictures on the work pool, for the pages next to the
// one shown, into the painter's store of decoded pictures; the store is
// shared, so the job may outlive the book's window. Deleted by the pool after run.
class PicturePreloader : public QRunnable {
public:
    struct Picture {
        QString name;  // the painter's name for it
        std::string archive;
        std::string entry;
    };

    // Each picture must already be claimed in the store.
    PicturePreloader(std::string bookArchive, std::vector<Picture> pictures, std::shared_ptr<DecodedPictures> store);

    void run() override;

private:
    std::string bookArchive;
    std::vector<Picture> pictures;
    std::shared_ptr<DecodedPictures> store;
};
