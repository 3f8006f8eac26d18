#pragma once

// What an editor window's map is: a new map not on the shelf yet, or a stored one.
enum class FileOperationStatus : int { NewFile = 1, OpenFile = 2 };
