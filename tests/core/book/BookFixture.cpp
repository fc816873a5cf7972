/*
 * Builds, in a fresh temporary folder, the saved state of one three-page thread: the expected page
 * files of the chosen variant, stylesheets for the HTML variants, the picture under image/, and a
 * SavedThread whose fields and pages name those files. AddPage then copies further pages into the
 * same folder and appends them to the same model.
 */
#include "BookFixture.h"

#include <filesystem>

namespace fs = std::filesystem;

BookFixture::BookFixture(const std::string& variant)
{
    const fs::path pages = fs::path(SKARROW_TEST_FIXTURES) / "parse" / "expected" / variant;
    const std::string stem = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
    thread.title = "江南旧梦：外婆的小镇";
    thread.starter = "听雨轩";
    thread.board = "闲聊茶馆";
    thread.address = "http://www.ombrel.example/post-free-1000-1.shtml";
    thread.folder = dir.path().string();
    thread.stem = stem;
    // Only the variant named exactly "text" is read as plain text; every other name gets .html
    // pages and the stylesheets.
    thread.text = variant == "text";
    if (!thread.text) {
        // Saved beside the pages, as the crawl does.
        thread.stylesheets = {"nav.css", "page4.css", "shangjia_css.css"};
        for (const std::string& sheet : thread.stylesheets)
            fs::copy_file(fs::path(SKARROW_RES_DIR) / sheet, dir.path() / sheet);
    }
    const std::string extension = thread.text ? ".txt" : ".html";
    for (int n = 1; n <= 3; ++n) {
        // Page 1 keeps the bare stem, while pages 2 and 3 get "_2" and "_3" before the extension.
        const std::string file = stem + (n == 1 ? "" : "_" + std::to_string(n)) + extension;
        fs::copy_file(pages / file, dir.path() / file);
        book::SavedPage page;
        page.number = n;
        page.file = file;
        page.address = "http://www.ombrel.example/post-free-1000-" + std::to_string(n) + ".shtml";
        page.saved = "2026-12-1" + std::to_string(n + 4);
        thread.pages.push_back(page);
    }
    fs::create_directory(dir.path() / "image");
    fs::copy_file(fs::path(SKARROW_TEST_FIXTURES) / "parse" / "pages" / "img" / "bridge.png",
                  dir.path() / "image" / "bridge.png");
}

void BookFixture::AddPage(const std::string& name, int number)
{
    fs::copy_file(fs::path(SKARROW_TEST_FIXTURES) / "book" / name, dir.path() / name);
    book::SavedPage page;
    page.number = number;
    page.file = name;
    thread.pages.push_back(page);
}
