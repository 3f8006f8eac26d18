#pragma once

#include <QString>

#include <memory>

class ConfigCoreService;
class MainWindowHandler;
class ReaderWidget;
class SDKParaInfo;
class User;
class UserFontFiles;
struct Book;

// Builds and shows the reading dialog of one book, as the shelf asks for it:
// title bar on top, a splitter below with the left frame and the reading
// area, registered with the hub as the book's open window. The book opens
// before the dialog is shown, at the size the area is shown at.
class ReaderDialogBuilder {
public:
    static constexpr int TitleHeight = 50;

    // Book, settings and parameters pass to the window; the user and the hub
    // stay the caller's and outlive the window, as do the user's font files
    // when given. cacheFolder is the parse-cache folder. Returns the reading
    // area; its window() is the dialog, which the hub deletes when the window
    // closes.
    static ReaderWidget* open(Book* book, std::unique_ptr<ConfigCoreService> config, MainWindowHandler* hub,
                              User* user, SDKParaInfo* parameters, const QString& cacheFolder,
                              const QString& fontName, UserFontFiles* fonts = nullptr);
};
