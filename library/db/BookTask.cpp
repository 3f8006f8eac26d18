/*
 * Makes tasks without a parent, so moveToThread can move them.
 */
#include "library/db/BookTask.h"

BookTask::BookTask() : QObject(nullptr) {}

BookTask::~BookTask() = default;
