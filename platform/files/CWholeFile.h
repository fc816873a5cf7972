// One file written whole. The bytes go to a hidden temporary file in the
// final file's own folder; Commit() makes them durable and renames the
// temporary file over the final name in one step. Until then the final name
// keeps whatever it held (or stays absent), so a stop, a crash, a kill or a
// failed write never leaves a half-written file under it. Abort(), a failed
// Commit() and the destructor remove the temporary file.
//
// This is the one writer for every file the system saves whole (pages,
// pictures, settings). Paths given to Open() are the program's (UTF-8, '/',
// an old '\\' understood) like every path of the layer; OpenPosix() takes a
// file-system path for callers inside the layer that already hold one.
//
// Owns one POSIX descriptor. Not shared between threads.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CWholeFile {
public:
    CWholeFile() = default;
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;
    ~CWholeFile();

    // Creates the temporary file beside path (any earlier one of this object
    // is aborted first). FALSE when the folder cannot take it; Error() says
    // why. The first file of a process in a folder also removes the
    // temporary files that killed runs left there (their process is gone).
    BOOL Open(const char* path);
    BOOL OpenPosix(const std::string& posixPath);
    // Appends count bytes (buffered). After the first failure every later
    // write fails at once and the file can no longer be committed.
    BOOL Write(const void* data, std::size_t count);
    // Writes out what is buffered, syncs the file to the disk and renames
    // it over the final name (a link there is replaced, never written
    // through), then syncs the folder so that the new name is durable too. FALSE (temporary file
    // removed, final name untouched) when any write, the sync or the rename failed.
    BOOL Commit();
    // Drops the temporary file; the final name is left as it was.
    void Abort();

    // When on, a Commit whose bytes equal those already under the final
    // name drops the temporary file and leaves that file untouched (same
    // bytes, same time stamp): a page or a picture saved again unchanged.
    // Off by default; keeps its value across Open.
    void SetKeepUnchanged(bool keep) { m_keepUnchanged = keep; }
    // True after a Commit that left the final file untouched.
    bool Unchanged() const { return m_unchanged; }

    bool IsOpen() const { return m_fd >= 0; }
    // errno of the first failure of this file; 0 while all went well.
    int Error() const { return m_error; }
    // The final and the temporary path as the file system sees them (UTF-8).
    const std::string& PosixPath() const { return m_path; }
    const std::string& TempPosixPath() const { return m_tempPath; }

private:
    bool Flush();
    void Fail(int error);
    bool SameAsFinal() const;

    int m_fd = -1;
    int m_error = 0;
    bool m_keepUnchanged = false;
    bool m_unchanged = false;
    std::string m_path;
    std::string m_tempPath;
    std::vector<char> m_buffer;
};

namespace platform {
// Adds bytes to the end of the existing file at posixPath (UTF-8) and syncs
// them to the disk before it returns, for files that only ever grow by whole
// lines: far cheaper than writing the file whole again, and a crash midway
// leaves at most an unfinished last line, which their readers pass over.
// False, with *error set to the errno, when the file cannot be opened or
// written (part of the bytes may then be there).
bool AppendDurably(const std::string& posixPath, std::string_view bytes, int* error = nullptr);

// The reason of a failed file read or write as a short text for
// status lines and messages ("磁盘空间不足", ...), from the errno
// CWholeFile::Error() or a reader gives (or platform::kNotRegularFile). The
// one table of such reasons: no message shows strerror's English text but
// for a cause this table does not know.
const char* DescribeFileError(int error);
} // namespace platform
