/*
 * Defines the library's logging category with info as its default threshold.
 */
#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(libraryLog, "lumenary.library", QtInfoMsg)
