#include "reader/engine/local/ReaderInitService.h"

#include "app/foundation/hook/QTFSManager.h"
#include "app/foundation/hook/QTLogProducter.h"
#include "app/foundation/theme/ThemeService.h"

void ReaderInitService::initReaderObject()
{
    QTLogProducter::createProducterInstance();
    QTFSManager::createInstance();
}

void ReaderInitService::initTheme() { ThemeService().initTheme(); }
