#pragma once

#include <QtGlobal>

#include <string>

// One cached translation: the source text and its translation, UTF-8.
struct StressCache {
    qint64 cacheId = 0;  // given by the table
    std::string content;
    std::string commentcontent;
    int upload = 0;
};
