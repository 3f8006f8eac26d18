#pragma once

// The shelf's list of open reading and mind-map windows, for the one caller
// that must move a window's entry without closing it: a new mind map is
// registered under -1 and, once saved, under its real id. The hub's
// removeCurrentOpenedReader would also delete the dialog.
class OpenedWindowRegistry {
public:
    virtual ~OpenedWindowRegistry() = default;
    // Drops the entry for the id; the dialog it named stays alive.
    virtual void forgetOpenedReader(long long bookId) = 0;
};
