// The file of one saved page. The page processor appends ANSI (GB18030)
// text piece by piece; the file on disk is UTF-8, converted once, when the
// page is complete: a text file with LF line ends, an HTML page whose head
// declares UTF-8 (output/SavedText.h). Writing whole (a temporary file
// renamed over the final name), keeping an unchanged file and the errors
// are those of CWholeFile underneath.
//
// Owns the page's text until Commit or Abort. Not shared between threads.
#pragma once

#include "platform/files/CWholeFile.h"
#include "platform/kernel/WinTypes.h"

#include <cstddef>
#include <string>

class SavedPageFile {
public:
    // Creates the temporary file beside ansiPath (ANSI, like every path of
    // the page processor); textFile: a .txt export rather than an HTML page.
    BOOL Open(const char* ansiPath, bool textFile);
    // Appends count bytes of ANSI text of the page.
    BOOL Write(const void* data, std::size_t count);
    // Writes the page as UTF-8 and renames it over the final name (an HTML
    // page with the navigation bar the file there has); FALSE
    // (final name untouched) when that failed, Error() says why.
    BOOL Commit();
    // Drops the page; the final name is left as it was.
    void Abort();

    void SetKeepUnchanged(bool keep) { m_file.SetKeepUnchanged(keep); }
    bool Unchanged() const { return m_file.Unchanged(); }
    int Error() const { return m_file.Error(); }

private:
    CWholeFile m_file;
    std::string m_ansi; // the page so far (ANSI)
    bool m_textFile = false;
};
