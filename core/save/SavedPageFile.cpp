#include "core/save/SavedPageFile.h"

#include "core/save/SavedText.h"

#include "core/book/BookFiles.h"
#include "core/book/PageNavBar.h"

BOOL SavedPageFile::Open(const char* path, bool textFile)
{
    m_text.clear();
    m_newPageBar.clear();
    m_textFile = textFile;
    m_created = false;
    m_path = path != nullptr ? path : "";
    return TRUE;
}

BOOL SavedPageFile::Write(const void* data, std::size_t count)
{
    if (m_path.empty())
        return FALSE;
    m_text.append(static_cast<const char*>(data), count);
    return TRUE;
}

BOOL SavedPageFile::Commit()
{
    m_created = m_file.Open(m_path.c_str()) != FALSE;
    m_path.clear();
    if (!m_created) {
        m_text.clear();
        return FALSE;
    }
    std::string bytes = saved::PageFileBytes(m_text, m_textFile);
    if (!m_textFile) {
        // The navigation bar an earlier run put into the page stays: the
        // thread's views bring it up to date afterwards only when a
        // neighbour changed, so a page saved again unchanged keeps its file.
        std::string before, ignored;
        std::string bar;
        if (book::ReadWholeFile(m_file.PosixPath(), before, ignored))
            bar = book::PageNavBar::Find(before);
        if (bar.empty())
            bar = m_newPageBar;
        if (!bar.empty())
            bytes = book::PageNavBar::Apply(bytes, bar);
    }
    m_text.clear();
    m_text.shrink_to_fit();
    // A failed write fails the commit, which then removes the temporary file.
    m_file.Write(bytes.data(), bytes.size());
    return m_file.Commit();
}

void SavedPageFile::Abort()
{
    m_path.clear();
    m_text.clear();
    m_text.shrink_to_fit();
    m_file.Abort();
}
