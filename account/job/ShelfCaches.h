#pragma once

// The library's shelf and category caches as the account side changes them:
// emptied when the user changes. UI thread only.
class ShelfCaches {
public:
    static void clear();
};
