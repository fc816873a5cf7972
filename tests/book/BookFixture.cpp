/*
 * Builds a saved thread folder in a temporary directory from the expected parse output of one
 * variant and fills `thread` with what was copied, as the crawl leaves it. The constructor copies
 * three pages, the stylesheets unless the variant is "text", and one picture under "image".
 * AddPage appends further pages from the book fixtures. RunEpubcheck runs epubcheck through java
 * on a finished book and collects its output and exit status.
 */
#include "BookFixture.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

// Reinterprets the UTF-8 code units as char bytes without any conversion, so literals written with
// u8 can fill std::string fields.
std::string U8(std::u8string_view text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

BookFixture::BookFixture(const std::string& variant)
{
    // The variant names a subfolder of the expected output; "text" selects the .txt pages and
    // skips the stylesheets.
    const fs::path pages = fs::path(SKARROW_TEST_FIXTURES) / "parse" / "expected" / variant;
    const std::string stem = U8(u8"江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区");
    thread.title = U8(u8"江南旧梦：外婆的小镇");
    thread.starter = U8(u8"听雨轩");
    thread.address = "http://www.ombrel.example/post-free-1000-1.shtml";
    thread.folder = dir.path().string();
    thread.stem = stem;
    thread.text = variant == "text";
    if (!thread.text) {
        // Saved beside the pages, as the crawl does.
        thread.stylesheets = {"nav.css", "page4.css", "shangjia_css.css"};
        for (const std::string& sheet : thread.stylesheets)
            fs::copy_file(fs::path(SKARROW_RES_DIR) / sheet, dir.path() / sheet);
    }
    const std::string extension = thread.text ? ".txt" : ".html";
    for (int n = 1; n <= 3; ++n) {
        // Page 1 takes the bare stem and later pages a numeric suffix, for example the stem
        // followed by "_3.html" for page 3 of an HTML variant.
        const std::string file = stem + (n == 1 ? "" : "_" + std::to_string(n)) + extension;
        fs::copy_file(pages / file, dir.path() / file);
        book::SavedPage page;
        page.number = n;
        page.file = file;
        page.address = "http://www.ombrel.example/post-free-1000-" + std::to_string(n) + ".shtml";
        thread.pages.push_back(page);
    }
    fs::create_directory(dir.path() / "image");
    fs::copy_file(fs::path(SKARROW_TEST_FIXTURES) / "parse" / "pages" / "img" / "bridge.png",
                  dir.path() / "image" / "bridge.png");
}

void BookFixture::AddPage(const std::string& name, int number)
{
    // The caller chooses the number and the page goes at the end of the list whatever its number;
    // no address is set, unlike the constructor's pages.
    fs::copy_file(fs::path(SKARROW_TEST_FIXTURES) / "book" / name, dir.path() / name);
    book::SavedPage page;
    page.number = number;
    page.file = name;
    thread.pages.push_back(page);
}

bool RunEpubcheck(const std::string& path, int& status, std::string& report, std::string& why)
{
    const char* jar = "/usr/share/java/epubcheck.jar";
    // Returns false with a reason instead of failing when the jar or java is absent, so a caller
    // can skip the check.
    if (!fs::exists(jar) || std::system("command -v java >/dev/null 2>&1") != 0) {
        why = "epubcheck is not installed (scripts/setup.sh installs it)";
        return false;
    }
    // The path is a temporary folder of the test's own making: no quotes in it.
    const std::string command = std::string("java -jar ") + jar + " '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        why = "cannot run java";
        return false;
    }
    char buffer[4096];
    std::size_t n;
    // Reads until end of stream; because of 2>&1, the report holds stderr as well as stdout.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        report.append(buffer, n);
    const int result = ::pclose(pipe);
    // A java ended by a signal rather than by exiting reports status -1.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return true;
}
