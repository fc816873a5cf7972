/*
 * Builds zip archives in memory and reads archives from disk through libzip. ZipWriter::Open
 * creates an empty memory source and opens an archive on it. AddBytes and AddFile hand data
 * sources to the archive, which reads them only when Finish closes it, so AddBytes holds its bytes
 * in m_data until then. Finish then reads the memory source back into the caller's string.
 * ZipReader opens a file read-only and lists or reads its entries. Failures leave their text in
 * Error().
 */
#include "platform/zip/ZipArchive.h"

#include <zip.h>

namespace platform {

namespace {

// Turns an error code from zip_open into its message; the text is copied into the string before
// the error structure is finalized.
std::string LibzipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

void ZipHandleCloser::operator()(zip* archive) const
{
    // Only an archive that was not committed gets here: its changes are
    // dropped and the file on disk is left alone.
    zip_discard(archive);
}

void ZipSourceFree::operator()(zip_source* source) const
{
    zip_source_free(source);
}

// Always returns false, so callers can write return Fail(...). When an archive is open, its last
// libzip error follows a colon, as in "a.txt: <libzip message>".
bool ZipWriter::Fail(const std::string& what)
{
    m_error = what;
    if (m_archive)
        m_error += std::string(": ") + zip_strerror(m_archive.get());
    return false;
}

// Everything is reset first, so a second Open drops an unfinished archive (the closer discards it)
// along with any held bytes. The archive goes before the memory it writes into.
bool ZipWriter::Open()
{
    m_archive.reset();
    m_memory.reset();
    m_data.clear();
    m_error.clear();
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer source that the archive writes into when it is closed.
    zip_source* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (memory == nullptr) {
        m_error = zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    m_memory.reset(memory);
    zip* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        m_error = zip_error_strerror(&error);
        zip_error_fini(&error);
        m_memory.reset();
        return false;
    }
    zip_error_fini(&error);
    // The archive took the source over; keep it alive past zip_close to
    // read the bytes it was written into.
    zip_source_keep(memory);
    m_archive.reset(archive);
    return true;
}

bool ZipWriter::Add(std::string_view name, zip_source* source, Method method)
{
    if (source == nullptr)
        return Fail(std::string(name));
    // ZIP_FL_OVERWRITE replaces an earlier entry of the same name instead of failing.
    zip_int64_t index = zip_file_add(m_archive.get(), std::string(name).c_str(), source,
                                     ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The source is still ours when it was not added.
        zip_source_free(source);
        return Fail(std::string(name));
    }
    // From here on the source belongs to the archive, so the later failures do not free it.
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(m_archive.get(), entry,
                                 method == Method::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
        return Fail(std::string(name));
    // A zero time leaves libzip's own time stamp on the entry.
    if (m_time != 0 && zip_file_set_mtime(m_archive.get(), entry, m_time, 0) != 0)
        return Fail(std::string(name));
    return true;
}

bool ZipWriter::AddBytes(std::string_view name, std::string bytes, Method method)
{
    if (!m_archive)
        return Fail("no archive open");
    // libzip reads the bytes only when the archive is written.
    m_data.push_back(std::make_unique<std::string>(std::move(bytes)));
    // Each string sits behind its own unique_ptr, so its data pointer stays valid when m_data
    // grows.
    const std::string& kept = *m_data.back();
    // A null source from zip_source_buffer is reported by Add under the entry name.
    return Add(name, zip_source_buffer(m_archive.get(), kept.data(), kept.size(), 0), method);
}

bool ZipWriter::AddFile(std::string_view name, const std::string& path, Method method)
{
    if (!m_archive)
        return Fail("no archive open");
    // Start 0 and length -1 take the whole file.
    zip_source* source = zip_source_file(m_archive.get(), path.c_str(), 0, -1);
    if (source == nullptr)
        return Fail(path);
    return Add(name, source, method);
}

bool ZipWriter::Finish(std::string& bytes)
{
    if (!m_archive || !m_memory)
        return Fail("no archive open");
    // On failure the handle is still owned by m_archive and is discarded later.
    if (zip_close(m_archive.get()) != 0)
        return Fail("writing the archive");
    // zip_close freed the handle.
    (void)m_archive.release();
    // The held bytes have been written into the archive and are no longer needed.
    m_data.clear();
    zip_source* memory = m_memory.get();
    // Opening the kept source again reads what zip_close wrote, from the start.
    if (zip_source_open(memory) != 0) {
        m_error =
            std::string("reading the archive: ") + zip_error_strerror(zip_source_error(memory));
        return false;
    }
    bytes.clear();
    char buffer[65536];
    zip_int64_t n = 0;
    // Reads in 64 KiB chunks until zip_source_read gives 0 at the end or a negative value on
    // error.
    while ((n = zip_source_read(memory, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    if (n < 0)
        m_error =
            std::string("reading the archive: ") + zip_error_strerror(zip_source_error(memory));
    zip_source_close(memory);
    m_memory.reset();
    // True only when reading reached the end; the memory source is released either way, so a new
    // Open is needed before more entries.
    return n == 0;
}

bool ZipReader::Open(const std::string& path)
{
    m_archive.reset();
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency, so a damaged file fails here
    // instead of on a later read.
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        m_error = path + ": " + LibzipError(code);
        return false;
    }
    m_archive.reset(archive);
    return true;
}

std::vector<ZipReader::Entry> ZipReader::Entries() const
{
    std::vector<Entry> entries;
    if (!m_archive)
        return entries;
    // A negative count, which is an error, leaves the loop unrun and the list empty.
    const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        // Entries that cannot be stat'ed are skipped, so positions in the list need not match
        // archive indices.
        if (zip_stat_index(m_archive.get(), index, 0, &stat) != 0)
            continue;
        Entry entry;
        entry.name = stat.name != nullptr ? stat.name : "";
        // Counts as stored only when the method is known and is STORE.
        entry.stored = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 && stat.comp_method == ZIP_CM_STORE;
        entry.localExtraFields = zip_file_extra_fields_count(m_archive.get(), index, ZIP_FL_LOCAL);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> ZipReader::Read(std::string_view name) const
{
    if (!m_archive)
        return std::nullopt;
    zip_file_t* file = zip_fopen(m_archive.get(), std::string(name).c_str(), 0);
    if (file == nullptr)
        return std::nullopt;
    // zip_fclose runs on every return path, including a read error.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> owner(file, zip_fclose);
    std::string content;
    char buffer[16384];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // A read error makes the whole content unavailable, not just the rest of it.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

} // namespace platform
