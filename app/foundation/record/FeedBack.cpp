/*
 * Constructs feedback records that start without a QObject parent to delete them.
 */
#include "app/foundation/record/FeedBack.h"

FeedBack::FeedBack() : QObject(nullptr) {}

FeedBack::~FeedBack() = default;
