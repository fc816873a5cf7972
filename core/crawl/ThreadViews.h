// What the crawl makes of a thread once its task has ended, from the
// thread's record (so a continued thread's views cover the pages saved
// before as well): the navigation bars of its HTML pages and its index page,
// or in text mode the whole-thread text; and, when the settings ask for it
// and the task ran to the thread's last page, the e-book.
//
// Encoding: the record's texts and paths are UTF-8, as the book/ builders
// take them; a path with an old '\\' is made a file-system path here.
#pragma once

#include "core/book/SavedThread.h"

#include <string>

class CGrabConfig;
class CGrabHost;
struct ThreadRecord;

// The saved thread a record describes; outDir is the folder of its pages.
// No pages when the record has none.
book::SavedThread SavedThreadOf(const ThreadRecord& record, const std::string& outDir);

// Writes the views of the thread recorded in recordPath (nothing when the
// record knows no page). whole: the task ran to the thread's last page
// (the book is written only then). A view that fails is told
// (ViewNotWritten, naming the file and the writer's reason), and so is a
// written book (BookWritten). False when a view failed.
bool WriteThreadViews(CGrabHost& host, const ThreadRecord& record, const std::string& recordPath,
                      const CGrabConfig& config, bool whole);
