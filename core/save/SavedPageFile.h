// The file of one saved page. The page writer appends its UTF-8 text piece
// by piece; the file is written once, when the page is complete: a text
// file with LF line ends, an HTML page whose head declares UTF-8
// (core/save/SavedText.h). Writing whole (a temporary file renamed over the
// final name), keeping an unchanged file and the errors are those of
// CWholeFile underneath.
//
// Owns the page's text until Commit or Abort. Not shared between threads.
#pragma once

#include "platform/files/CWholeFile.h"
#include "platform/kernel/WinTypes.h"

#include <cstddef>
#include <string>

class SavedPageFile {
public:
    // Begins the page for path (the program's text, like every path of the
    // page writer); textFile: a .txt export rather than an HTML page.
    // Nothing touches the disk before Commit, so that a page dropped leaves
    // no trace, not even in a folder made for it.
    BOOL Open(const char* path, bool textFile);
    // Appends count bytes of the page's text.
    BOOL Write(const void* data, std::size_t count);
    // Creates the temporary file beside the final name, writes the page and
    // renames it over the final name (an HTML page with the navigation bar
    // the file there has); FALSE (final name untouched) when that failed,
    // Error() says why and Created() whether the temporary file was made.
    BOOL Commit();
    bool Created() const { return m_created; }
    // Drops the page; the final name is left as it was.
    void Abort();

    // The bar an HTML page gets when the file there has none (a page saved
    // for the first time); empty: none.
    void SetNewPageBar(std::string bar) { m_newPageBar = std::move(bar); }
    void SetKeepUnchanged(bool keep) { m_file.SetKeepUnchanged(keep); }
    bool Unchanged() const { return m_file.Unchanged(); }
    int Error() const { return m_file.Error(); }

private:
    CWholeFile m_file;
    std::string m_path; // the final name; empty: not begun
    std::string m_text; // the page so far
    std::string m_newPageBar;
    bool m_textFile = false;
    bool m_created = false;
};
