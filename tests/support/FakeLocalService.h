#pragma once

#include "core/foundation/model/ReaderImageSizeHY.h"
#include "core/parse/host/LocalService.h"

#include <atomic>
#include <map>
#include <string>

// A host LocalService with deterministic answers: an ASCII character is
// fontSize / 2 pixels wide, a dotless i (U+0131) fontSize / 4, any other
// character fontSize; JPEG sizes come from
// a table keyed by entry name (0 x 0 for entries not in it). Calls are counted.
class FakeLocalService final : public LocalService {
public:
    using JpegSizes = std::map<std::string, ReaderImageSizeHY>;

    explicit FakeLocalService(JpegSizes jpegSizes = JpegSizes()) : jpegSizes(std::move(jpegSizes)) {}

    ReaderImageSizeHY* getImageSize(Book* book, const std::string& archive, const std::string& entry) override;
    int measureText(int fontSize, const std::string& text) override;
    int getTextSizeByType(TextType) override { return 20; }

    void setJpegSize(const std::string& entry, int width, int height) { jpegSizes[entry] = {width, height}; }
    int measureTextCalls() const { return measureCount.load(); }
    int imageSizeCalls() const { return imageSizeCount.load(); }

    // The width measureText gives, without counting a call.
    static int widthOf(int fontSize, const std::string& text);

private:
    JpegSizes jpegSizes;
    std::atomic<int> measureCount{0};
    std::atomic<int> imageSizeCount{0};
};
