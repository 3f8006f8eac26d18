#pragma once

class FileEntity;

// What the shelf offers its open reading and mind-map windows beside the hub.
// Its list of open windows, for the one caller that must move a window's
// entry without closing it: a new mind map is registered under -1 and, once
// saved, under its real id (the hub's removeCurrentOpenedReader would also
// delete the dialog). And the shelf's items a window keeps while it is open.
class OpenedWindowRegistry {
public:
    virtual ~OpenedWindowRegistry() = default;
    // Drops the entry for the id; the dialog it named stays alive.
    virtual void forgetOpenedReader(long long bookId) = 0;
    // A window that keeps a shelf item holds it: the shelf may give the item
    // up meanwhile (deleted on another device, or here), but frees it only
    // after the window's release. Every hold has its release.
    virtual void holdItem(FileEntity* item) = 0;
    virtual void releaseItem(FileEntity* item) = 0;
    // True while the item is on the shelf.
    virtual bool isOnShelf(const FileEntity* item) const = 0;
};
