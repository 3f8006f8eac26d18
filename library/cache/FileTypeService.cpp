/*
 * Maps a file's extension to the number stored as the item's type, through a fixed table.
 */
#include "library/cache/FileTypeService.h"

#include "app/foundation/util/FileNameService.h"

#include <QHash>

int FileTypeService::getBookType(const QString& path) {
    // Built on the first call and only read afterwards.
    static const QHash<QString, FileType> types{
        {QStringLiteral("epub"), FileType::Epub},   {QStringLiteral("txt"), FileType::Txt},
        {QStringLiteral("ttf"), FileType::Font},    {QStringLiteral("otf"), FileType::Font},
        {QStringLiteral("ttc"), FileType::Font},    {QStringLiteral("woff"), FileType::Font},
        {QStringLiteral("woff2"), FileType::Font},  {QStringLiteral("jpg"), FileType::Image},
        {QStringLiteral("jpeg"), FileType::Image},  {QStringLiteral("png"), FileType::Image},
        {QStringLiteral("bmp"), FileType::Image},   {QStringLiteral("gif"), FileType::Image},
        {QStringLiteral("mindz"), FileType::MindMap},
    };
    // The keys are lower case, so the extension is lowered first: "JPG" is looked up as "jpg" and
    // gives Image, 3.
    return static_cast<int>(types.value(FileNameService().getFileExtendName(path).toLower(), FileType::Other));
}
