/*
 * Builds the whole-thread text file from the thread model and the text SavedPageReader gives back
 * for each page. It writes a head, then each readable page under its own heading, then one closing
 * line, and saves the result through WriteWholeFile.
 */
#include "core/book/ThreadFullText.h"

#include "core/book/BookFiles.h"
#include "core/book/SavedPageReader.h"
#include "core/book/XmlText.h"
#include "platform/text/CodePage.h"

namespace book {

std::string ThreadFullText::Render(const SavedThread& thread)
{
    // The stem stands in for an empty title. When both are empty, the head starts with a blank
    // line.
    std::string out = (thread.title.empty() ? thread.stem : thread.title) + "\n";
    if (!thread.starter.empty()) {
        out += "楼主：";
        out += thread.starter;
        out += '\n';
    }
    if (!thread.address.empty())
        out += thread.address + "\n";
    for (const SavedPage& page : thread.pages) {
        SavedPageReader reader;
        std::string ignored;
        // Every page is read as a text page. A page that cannot be read gets no heading either, so
        // the page numbers shown can skip.
        if (!reader.Read(thread.PathOf(page.file), true, ignored))
            continue;
        out += "\n【第 ";
        out += std::to_string(page.number);
        out += " 页】\n";
        out += codepage::WideToUtf8(reader.Text());
    }
    // The reader strips this closing line from each page's text, so it appears only once, here.
    out += "\n===========[ 由@Skarrow@抓取 ]===========\n";
    return out;
}

bool ThreadFullText::Write(const SavedThread& thread, std::string& error)
{
    return WriteWholeFile(thread.PathOf(thread.FullTextFile()), Render(thread), error);
}

} // namespace book
