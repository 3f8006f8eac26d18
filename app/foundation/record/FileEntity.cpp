/*
 * Constructs shelf items that start without a QObject parent to delete them.
 */
#include "app/foundation/record/FileEntity.h"

FileEntity::FileEntity() : QObject(nullptr) {}

FileEntity::~FileEntity() = default;
