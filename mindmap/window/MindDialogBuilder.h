#pragma once

#include "mindmap/model/FileOperationStatus.h"

#include <QString>

class FileEntity;
class MainWindowHandler;
class MindWidget;
class OpenedWindowRegistry;
class QThreadPool;

// Builds and shows the editor window of one mind map, as the shelf asks for it
// (a new map, or a map item clicked on the shelf): a dialog without parent
// holding the map's canvas in a scroll area under its title bar, registered
// with the hub as an open window under the item's book id (-1 for a new map).
// The hub deletes the dialog when the window closes.
class MindDialogBuilder {
public:
    // What the window uses of the application; all of it outlives the window.
    struct Services {
        MainWindowHandler* hub = nullptr;
        // The shelf's list of open windows: a new map moves its entry to its
        // real id once the shelf has it.
        OpenedWindowRegistry* registry = nullptr;
        // The application's job pool (AppService), for the background saves.
        QThreadPool* pool = nullptr;
        // The UI font family.
        QString fontName;
    };

    // mapFile is the map's archive, the item's bookPath as the library path
    // guard resolves it (LibraryPathGuard::bookFilePath); a stored map's file
    // is read before the window shows. An empty mapFile (a path that leaves
    // the library) is refused with a message through the hub: nothing is built
    // and the result is null.
    // A NewFile item passes to the window, which frees it once the shelf holds
    // the map's own entry (or when the window goes without saving), so the
    // caller must not free it, also not when the result is null; an OpenFile
    // item stays the shelf's. Returns the window's canvas; its window() is the
    // dialog.
    static MindWidget* open(FileEntity* item, FileOperationStatus status, const QString& mapFile,
                            const Services& services);
};
