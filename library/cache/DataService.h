#pragma once

#include <QString>

#include <memory>

class LibraryData;

// Fills and empties the shelf caches (FileUIService) and the category caches
// (CategoryUIService) from the tables. Every operation but loadUserData
// changes the caches and so runs on the UI thread (UiThread).
//
// A load off the UI thread: loadUserData on the worker, then install of its
// result on the UI thread (for example in the slot that the worker's finish
// signal reaches).
class DataService {
public:
    // Reads the user's categories, items and tasks from the tables into a new
    // detached set, whose objects belong to the UI thread. Any thread.
    static std::unique_ptr<LibraryData> loadUserData(const QString& userId);
    // Replaces the signed-in user's caches and tasks with the loaded set (the
    // former items, categories and tasks are freed) and gives every category
    // its placeholder. The guest shelf stays.
    static void install(std::unique_ptr<LibraryData> data);

    // Adds the user's categories from the table to the category caches.
    static void initCategory(const QString& userId);
    // Adds the user's items from the table to the shelf caches.
    static void initBookByUserId(const QString& userId);
    // Adds the user's book tasks from the table to the task containers.
    static void initBookTask(const QString& userId);
    // Appends one new placeholder to the group of every cached category, in
    // ascending id order, creating groups where missing.
    static void addBookFalseBookEntity();
    // Frees every item, placeholder and group and empties the item
    // containers; the guest shelf stays.
    static void clearBook();
    // Frees every category and empties the category caches.
    static void clearCategory();
};
