#pragma once

#include <QLoggingCategory>

// The library's log lines. Debug lines hold request bodies and book records
// (titles, paths): the category's debug level is off unless enabled through
// QT_LOGGING_RULES ("lumenary.library.debug=true").
Q_DECLARE_LOGGING_CATEGORY(libraryLog)
