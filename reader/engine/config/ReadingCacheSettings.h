#pragma once

#include <QString>

#include <cstddef>

// How much memory a reading window keeps of its book's decoded paragraphs and
// block bytes: the application setting ReadingCacheMiB (default 4; what the
// latest page preparation used is kept beyond it). Read once on first use; an
// unset or non-positive value gives the default.
class ReadingCacheSettings {
public:
    static const QString BudgetMiBKey;
    static constexpr int DefaultBudgetMiB = 4;

    static std::size_t budgetBytes();
};
