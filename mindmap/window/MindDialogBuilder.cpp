#include "mindmap/window/MindDialogBuilder.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/window/Dialog.h"
#include "hub/MainWindowHandler.h"
#include "mindmap/window/MindWidget.h"

#include <QFrame>
#include <QVBoxLayout>

MindWidget* MindDialogBuilder::open(FileEntity* item, FileOperationStatus status, const QString& mapFile,
                                    const Services& services) {
    const bool newMap = status == FileOperationStatus::NewFile;
    if (mapFile.isEmpty()) {
        services.hub->showMessage(QStringLiteral("思维导图文件不在书库中，无法打开!!"));
        if (newMap) delete item;
        return nullptr;
    }
    auto* dialog = new Dialog();
    auto* layout = new QVBoxLayout(dialog);
    auto* frame = new QFrame(dialog);
    layout->addWidget(frame);
    auto* window = new MindWidget(dialog, layout, frame, services.fontName, services.pool, services.hub,
                                  services.registry);
    // Registered before the map opens: the guest's notice at opening waits in a
    // loop of its own, where a second click on the item must find this window.
    services.hub->saveCurrentOpenedReader(item->bookId, dialog);
    if (!window->openMind(status, mapFile, item)) {
        services.hub->removeCurrentOpenedReader(item->bookId);
        services.hub->showMessage(QStringLiteral("思维导图文件无法读取!!"));
        return nullptr;
    }
    dialog->show();
    return window;
}
