#pragma once

#include <string>

// Whose marks a stress query loads. count and index page through a list; the
// queries return every matching row all the same.
class StressQueryParameter {
public:
    StressQueryParameter(const std::string* userId, const std::string* bookId)
        : userId(userId), bookId(bookId) {}

    void pre() { --index; }
    void next() { ++index; }

    const std::string* userId;  // not owned
    const std::string* bookId;  // not owned
    int count = 20;
    int index = 0;
};
