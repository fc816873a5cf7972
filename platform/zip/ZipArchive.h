// Zip archives over libzip: a writer that builds a new archive and puts it
// in place whole, and a reader for what was written. Names inside the
// archive and paths on disk are UTF-8 (paths as the file system sees them,
// with "/").
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace platform {

// Owns the libzip archive handle from open to close or discard.
struct ZipHandleCloser {
    void operator()(zip* archive) const;
};
using ZipHandle = std::unique_ptr<zip, ZipHandleCloser>;

// Owns a libzip data source (here: the memory an archive is built in).
struct ZipSourceFree {
    void operator()(zip_source* source) const;
};
using ZipSource = std::unique_ptr<zip_source, ZipSourceFree>;

// A new archive built in memory: the caller gets its bytes and writes them
// whole with the file writer of the layer (temporary file, sync, rename),
// like every other file the system saves. Entries go in the order they are
// added.
class ZipWriter {
public:
    enum class Method { Store, Deflate };

    // Starts an empty archive (an earlier one of this writer is dropped).
    // False (with Error()) when libzip cannot start it.
    bool Open();
    // One entry from bytes held by the writer until Finish().
    bool AddBytes(std::string_view name, std::string bytes, Method method);
    // One entry from a file on disk, read when the archive is finished.
    bool AddFile(std::string_view name, const std::string& path, Method method);
    // Every entry gets this time stamp, so the same content gives the same
    // archive bytes.
    void SetTime(std::time_t time) { m_time = time; }
    // Writes the archive out and hands over its bytes. False (with Error())
    // when anything failed.
    bool Finish(std::string& bytes);
    const std::string& Error() const { return m_error; }

private:
    bool Add(std::string_view name, zip_source* source, Method method);
    bool Fail(const std::string& what);

    ZipSource m_memory; // the archive's bytes; declared first, so freed last
    ZipHandle m_archive;
    std::vector<std::unique_ptr<std::string>> m_data;
    std::time_t m_time = 0;
    std::string m_error;
};

class ZipReader {
public:
    struct Entry {
        std::string name;
        bool stored = false; // kept uncompressed
        int localExtraFields = 0;
    };

    bool Open(const std::string& path);
    // Entries in archive order.
    std::vector<Entry> Entries() const;
    // The content of the entry of that name; nothing when there is none or
    // it cannot be read.
    std::optional<std::string> Read(std::string_view name) const;
    const std::string& Error() const { return m_error; }

private:
    ZipHandle m_archive;
    std::string m_error;
};

} // namespace platform
