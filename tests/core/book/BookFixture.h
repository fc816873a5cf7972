// A saved thread on disk for the book tests: the pages the page processor
// saved for the fixture thread (tests/fixtures/parse/expected/<variant>),
// its picture in the "image" folder, and the model that names them.
#pragma once

#include "core/book/SavedThread.h"
#include "support/Epubcheck.h"
#include "support/TempDir.h"

#include <string>

class BookFixture {
public:
    // variant: "html", "onlylz-from-1" or "text".
    explicit BookFixture(const std::string& variant);

    // Adds a page from tests/fixtures/book/<name> as page `number`.
    void AddPage(const std::string& name, int number);

    TempDir dir;
    book::SavedThread thread;
};
