// Which names in a save folder belong to which thread. Several threads may
// be saved into one folder (the save folder itself, without a folder per
// thread); each owns the page files its record lists and the views named
// from them (index page, whole text, book). A task never writes over a name
// that another thread owns: it takes the next name of its own rule instead.
//
// Encoding: folders, record paths and names are UTF-8 like the rest of the
// crawl.
#pragma once

#include "core/book/SavedThread.h"

#include <set>
#include <string>

struct ThreadRecord;

namespace threadnames {

// The stem the thread's files are named from: the first saved
// page's file without its extension, and without "_N" when that page is
// page N > 1. Empty when the record has no page.
std::string StemOf(const ThreadRecord& record);

// The page files (names) of the threads recorded in folder, except the
// thread whose record file is ownRecord.
std::set<std::string> OthersPages(const std::string& folder, const std::string& ownRecord);

// Those, and the index page, whole text and book of each of those threads.
std::set<std::string> OthersNames(const std::string& folder, const std::string& ownRecord);

} // namespace threadnames
