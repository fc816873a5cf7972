#include "core/save/PictureIndex.h"

#include "core/log/CLog.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/files/FolderLock.h"
#include "platform/files/RegularFile.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/text/Printf.h"
#include "platform/text/StableHash.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "# skarrow picture index: file name<TAB>address[<TAB>bytes]\n";
// Every version's header starts so; lines are added only behind one.
constexpr std::string_view kHeaderStart = "# skarrow picture index:";
// Names of the system's own files in a folder: the index, the lock and the
// temporary files all start so.
constexpr std::string_view kOwnPrefix = ".skarrow-";

// "photo.jpg" -> "photo" + ".jpg"; a name without a short plain extension
// (a query, no dot, a leading dot) keeps it all in the stem.
void SplitExtension(const std::string& name, std::string& stem, std::string& extension)
{
    std::size_t dot = name.rfind('.');
    extension.clear();
    stem = name;
    if (dot == std::string::npos || dot == 0 || name.size() - dot > 8)
        return;
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c))
            return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot);
}

bool Storable(const std::string& text)
{
    return !text.empty() && text.find_first_of("\t\r\n") == std::string::npos;
}

bool ParseSize(const std::string& text, std::uint64_t& size)
{
    if (text.empty() || text.size() > 19)
        return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

bool Contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// A file recorded without its size (by a version that wrote pictures in
// place, where a crash left a cut picture under its final name) counts as
// whole when it is not empty and, for the usual picture formats, still ends
// as that format ends: JPEG with its end marker (which never occurs inside
// the coded data), PNG with its IEND chunk, GIF with its trailer byte
// (zero bytes of padding after it allowed). Other files are trusted.
bool LooksWhole(const std::string& posixPath, std::uint64_t size)
{
    if (size == 0)
        return false;
    platform::UniqueFd fd(::open(posixPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return false;
    char head[8] = {};
    if (::pread(fd.get(), head, sizeof head, 0) < 0)
        return false;
    constexpr std::uint64_t kTail = 64;
    const std::uint64_t from = size > kTail ? size - kTail : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    const ssize_t got = ::pread(fd.get(), tail.data(), tail.size(), static_cast<off_t>(from));
    if (got < 0)
        return false;
    tail.resize(static_cast<std::size_t>(got));
    if (std::memcmp(head, "\xFF\xD8", 2) == 0)
        return Contains(tail, "\xFF\xD9");
    if (std::memcmp(head, "\x89PNG\r\n\x1A\n", 8) == 0)
        return Contains(tail, "IEND");
    if (std::memcmp(head, "GIF8", 4) == 0) {
        const std::size_t last = tail.find_last_not_of('\0');
        return last != std::string::npos && tail[last] == ';';
    }
    return true;
}

std::string LineText(const std::string& name, const std::string& address, std::uint64_t size,
                     std::uint64_t unknown)
{
    std::string text = name;
    text += '\t';
    text += address;
    if (size != unknown) {
        text += '\t';
        text += std::to_string(size);
    }
    text += '\n';
    return text;
}

// True the first time a folder's ignored lines are to be said in this
// process: every task of a run reads the index again.
bool FirstReport(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    return said.insert(folder).second;
}

} // namespace

bool PictureIndex::PlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.rfind(kOwnPrefix, 0) == 0)
        return false;
    // In UTF-8 no byte of a character outside ASCII is below 0x80.
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return name.size() <= platform::kMaxNameBytes;
}

void PictureIndex::Use(const std::string& folder)
{
    if (folder == m_folder && !m_folder.empty())
        return;
    m_folder = folder;
    m_nameOf.clear();
    m_addressOf.clear();
    m_sizeOf.clear();
    m_nameErrors.clear();
    m_unsaved.clear();
    m_device = m_inode = m_readBytes = 0;
    m_appendable = false;
    if (FolderIsPlain())
        Refresh();
}

std::string PictureIndex::PosixFolder() const
{
    return platform::ToPosixPath(m_folder.c_str());
}

bool PictureIndex::FolderIsPlain() const
{
    struct stat st {};
    if (::lstat(PosixFolder().c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode);
}

std::string PictureIndex::PosixPath(const std::string& name) const
{
    return platform::ToPosixPath((m_folder + "/" + name).c_str());
}

void PictureIndex::Learn(const Line& line)
{
    auto named = m_nameOf.find(line.address);
    if (named == m_nameOf.end()) {
        // First line wins; a name seen before is not given to a second
        // address, so a damaged index can never give two addresses one file.
        if (m_addressOf.count(line.name) != 0)
            return;
        m_nameOf[line.address] = line.name;
        m_addressOf[line.name] = line.address;
    } else if (named->second != line.name) {
        return;
    }
    if (line.size != kUnknownSize)
        m_sizeOf[line.address] = line.size;
}

void PictureIndex::ReadLines(const std::string& text, std::size_t from)
{
    int ignored = 0;
    for (std::size_t pos = from; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        Line entry;
        entry.name = line.substr(0, tab);
        std::string rest = line.substr(tab + 1);
        const std::size_t second = rest.find('\t');
        if (second != std::string::npos) {
            // A size that cannot be read leaves the file to be checked.
            if (!ParseSize(rest.substr(second + 1), entry.size))
                entry.size = kUnknownSize;
            rest.resize(second);
        }
        entry.address = rest;
        if (!Storable(entry.address))
            continue;
        // The name comes from a file anybody may have written: it must
        // name a file in this folder and nothing else.
        if (!Storable(entry.name) || !PlainName(entry.name)) {
            ++ignored;
            continue;
        }
        Learn(entry);
    }
    if (ignored > 0 && FirstReport(m_folder)) {
        LogString(
            text::Printf("图片索引 %s/%s 中有 %d 行的文件名不是该文件夹中的文件名，已忽略这些行\n",
                         m_folder.c_str(), kFileName, ignored));
    }
}

void PictureIndex::Refresh()
{
    // The names not yet written give way to what is on disk: they are
    // taken out and fitted again below.
    for (const Line& line : m_unsaved) {
        auto named = m_nameOf.find(line.address);
        if (line.size == kUnknownSize && named != m_nameOf.end() && named->second == line.name) {
            m_addressOf.erase(line.name);
            m_nameOf.erase(named);
        }
    }

    // The index itself only: no link, FIFO or device under its name.
    platform::UniqueFd fd(platform::OpenRegularFile(PosixPath(kFileName)));
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 &&
        static_cast<std::uint64_t>(st.st_size) <= platform::kMaxSavedFileBytes) {
        const auto device = static_cast<std::uint64_t>(st.st_dev);
        const auto inode = static_cast<std::uint64_t>(st.st_ino);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // Replaced by a whole write (of a process that had read all that
        // was there): read from the start. The lines known stay known.
        if (device != m_device || inode != m_inode || size < m_readBytes)
            m_readBytes = 0;
        m_device = device;
        m_inode = inode;
        std::string text;
        std::uint64_t at = m_readBytes;
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::pread(fd.get(), buffer, sizeof buffer, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        const bool fromStart = m_readBytes == 0;
        if (fromStart)
            m_appendable = text.rfind(kHeaderStart, 0) == 0;
        ReadLines(text, 0);
        // A last line without its line end was cut short by a crash while
        // it was added: it is passed over, and the next write is a whole
        // one rather than an addition to that line.
        const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
        m_readBytes += whole;
        if (whole != text.size() || (fromStart && text.empty()))
            m_appendable = false;
    } else {
        m_device = m_inode = m_readBytes = 0;
        m_appendable = false;
    }

    std::vector<Line> unsaved;
    unsaved.swap(m_unsaved);
    for (Line& line : unsaved) {
        auto named = m_nameOf.find(line.address);
        if (line.size != kUnknownSize) {
            // The size of a file under the name it has now, else dropped.
            if (named == m_nameOf.end() || named->second != line.name)
                continue;
            m_sizeOf[line.address] = line.size;
        } else {
            // Named on disk meanwhile: that name wins.
            if (named != m_nameOf.end())
                continue;
            if (m_addressOf.count(line.name) != 0) {
                int error = 0;
                line.name = ChooseName(line.address, line.name, &error);
                if (line.name.empty()) {
                    m_nameErrors[line.address] = error;
                    continue;
                }
            }
            m_nameOf[line.address] = line.name;
            m_addressOf[line.name] = line.address;
        }
        m_unsaved.push_back(std::move(line));
    }
}

int PictureIndex::Taken(const std::string& name) const
{
    if (m_addressOf.count(name) != 0 || !PlainName(name))
        return EEXIST;
    struct stat st {};
    if (::lstat(PosixPath(name).c_str(), &st) == 0)
        return EEXIST;
    // Only "nothing there" is free; any other failure (no access, a file
    // where the folder should be) is no answer and fails the picture.
    return errno == ENOENT ? 0 : errno;
}

std::string PictureIndex::ChooseName(const std::string& key, const std::string& base,
                                     int* error) const
{
    std::string stem, extension;
    SplitExtension(base, stem, extension);
    char hash[24];
    std::snprintf(hash, sizeof hash, "_%08x", static_cast<unsigned>(platform::Fnv1a32(key)));
    std::vector<std::string> candidates;
    candidates.push_back(platform::FitName(stem, extension));
    // Built by appending: g++ 12 at -O2 and above warns falsely (-Wrestrict,
    // GCC bug 105651) on "literal" + std::string.
    for (int n = 1; n <= kNameTries; ++n) {
        std::string tail = hash;
        if (n > 1) {
            tail += '_';
            tail += std::to_string(n);
        }
        tail += extension;
        candidates.push_back(platform::FitName(stem, tail));
    }
    // The last resort is the address's hash alone (a stem may be taken by
    // files the index does not know, or be no plain name at all).
    char whole[24];
    std::snprintf(whole, sizeof whole, "%016llx",
                  static_cast<unsigned long long>(platform::Fnv1a64(key)));
    candidates.push_back(whole + extension);
    for (const std::string& name : candidates) {
        if (!PlainName(name))
            continue;
        const int taken = Taken(name);
        if (taken == 0)
            return name;
        if (taken != EEXIST) {
            *error = taken;
            return std::string();
        }
    }
    *error = EEXIST;
    return std::string();
}

std::string PictureIndex::NameFor(const std::string& address, const std::string& baseName)
{
    const std::string key = address;
    auto known = m_nameOf.find(key);
    if (known != m_nameOf.end())
        return std::string(known->second.c_str());
    const std::string base = baseName;
    if (base.empty())
        return std::string();
    if (!Storable(key)) // cannot be recorded: today's name, unindexed
        return PlainName(base) ? baseName : std::string();

    // The choice and its record are one step under the folder's lock, after
    // the names other processes chose meanwhile: no two addresses one file.
    // Without the folder (not made yet) the name is written by Save, which
    // fits it to what others recorded by then.
    platform::FolderLock lock;
    const bool locked = FolderIsPlain() && lock.Lock(PosixFolder());
    if (locked) {
        Refresh();
        known = m_nameOf.find(key);
        if (known != m_nameOf.end())
            return std::string(known->second.c_str());
    }
    int error = 0;
    const std::string name = ChooseName(key, base, &error);
    if (name.empty()) {
        m_nameErrors[key] = error;
        return std::string();
    }
    m_nameErrors.erase(key);
    m_nameOf[key] = name;
    m_addressOf[name] = key;
    m_unsaved.push_back(Line{name, key, kUnknownSize});
    if (locked)
        WriteUnsaved();
    return name;
}

int PictureIndex::NameError(const std::string& address) const
{
    auto found = m_nameErrors.find(address);
    return found == m_nameErrors.end() ? 0 : found->second;
}

bool PictureIndex::HasFile(const std::string& address) const
{
    auto known = m_nameOf.find(address);
    if (known == m_nameOf.end())
        return false;
    const std::string path = PosixPath(known->second);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    auto recorded = m_sizeOf.find(known->first);
    if (recorded != m_sizeOf.end())
        return recorded->second == size;
    return LooksWhole(path, size);
}

BOOL PictureIndex::RecordSaved(const std::string& address, std::uint64_t size)
{
    auto known = m_nameOf.find(address);
    if (known == m_nameOf.end())
        return FALSE;
    m_sizeOf[known->first] = size;
    m_unsaved.push_back(Line{known->second, known->first, size});
    return Save();
}

BOOL PictureIndex::Save()
{
    if (m_unsaved.empty())
        return TRUE;
    if (!FolderIsPlain())
        return FALSE;
    // A folder that cannot be locked cannot be written either; the write
    // below then says so.
    platform::FolderLock lock;
    lock.Lock(PosixFolder());
    Refresh();
    return WriteUnsaved();
}

BOOL PictureIndex::WriteUnsaved()
{
    if (m_unsaved.empty())
        return TRUE;
    const std::string path = PosixPath(kFileName);
    if (m_appendable) {
        // The new lines only: no new file and no rename for every picture.
        std::string lines;
        for (const Line& line : m_unsaved)
            lines += LineText(line.name, line.address, line.size, kUnknownSize);
        if (platform::AppendDurably(path, lines)) {
            m_unsaved.clear();
            return TRUE;
        }
        // Part of the lines may be there: the index is written whole.
    }
    // Everything known, read under the lock a moment ago: nothing another
    // process added is dropped.
    std::string text = kHeader;
    for (const auto& [name, address] : m_addressOf) {
        auto size = m_sizeOf.find(address);
        text += LineText(name, address, size == m_sizeOf.end() ? kUnknownSize : size->second,
                         kUnknownSize);
    }
    // Written whole: a stop or a full disk never leaves half an index.
    CWholeFile file;
    if (!file.OpenPosix(path) || !file.Write(text.data(), text.size()) || !file.Commit()) {
        m_appendable = false;
        return FALSE;
    }
    m_unsaved.clear();
    m_appendable = true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        m_device = static_cast<std::uint64_t>(st.st_dev);
        m_inode = static_cast<std::uint64_t>(st.st_ino);
        m_readBytes = text.size();
    }
    return TRUE;
}
