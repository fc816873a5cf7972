// A file opened for the system's writers (owner of one POSIX descriptor).
// Never throws: failures are reported through the results.
#pragma once

#include "platform/kernel/WinTypes.h"

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    // path is UTF-8 with '/' (a '\\' is taken as '/'). `error` is accepted for the platform's
    // signature and ignored.
    BOOL Open(const char* path, UINT flags, void* error = nullptr);
    // Returns FALSE when not every byte could be written.
    BOOL Write(const void* data, UINT count);
    UINT Read(void* data, UINT count);
    LONGLONG Seek(LONGLONG offset, UINT from);
    ULONGLONG GetLength() const;
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    // The file is this object's alone while it is open (the system opens it
    // without sharing): once the position is known to be the end, it stays
    // the end through this object's own writes, and a seek to the end needs
    // no call. -1 when unknown.
    LONGLONG m_endPos = -1;
};
