#pragma once

#include "core/parse/host/LocalService.h"

class AbstractReadService;
class ConfigCoreService;

// The core's measuring host: text widths in the book's reading font and JPEG
// sizes read from the book archive. Called on the core's parse threads at the
// same time as the UI thread measures; it keeps no state of its own.
class QTLocalService : public LocalService {
public:
    // The facade is not owned; its reading settings give the font family.
    explicit QTLocalService(AbstractReadService* readService);
    // Measures in the font of these settings (not owned), for hosts without a facade.
    explicit QTLocalService(ConfigCoreService* settings);

    ReaderImageSizeHY* getImageSize(Book* book, const std::string& archive, const std::string& entry) override;
    int measureText(int fontSize, const std::string& text) override;
    int getTextSizeByType(TextType type) override;

private:
    AbstractReadService* readService = nullptr;
    ConfigCoreService* settings = nullptr;
};
