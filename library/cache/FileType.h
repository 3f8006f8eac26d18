#pragma once

// The kind of a shelf item, stored as FileEntity::bookType.
enum class FileType : int {
    Other = 0,
    Font = 2,
    Image = 3,
    MindMap = 4,
    Epub = 5,
    Txt = 6,
};
