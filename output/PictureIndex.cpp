#include "output/PictureIndex.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/StableHash.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kHeader = "# skarrow picture index: file name<TAB>address\n";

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

} // namespace

void PictureIndex::Use(const CString& folder)
{
    if (folder == m_folder && !m_folder.IsEmpty())
        return;
    m_folder = folder;
    m_nameOf.clear();
    m_addressOf.clear();
    m_unsaved.clear();
    m_appendable = false;
    // The index itself only: no link, FIFO or device under its name.
    std::string text;
    if (!platform::ReadRegularFile(platform::ToPosixPath(FullPath(kFileName).c_str()), text) ||
        text.empty())
        return;
    // A last line without its line end was cut short by a crash while it
    // was added: it is passed over, and the next Save writes the index
    // whole rather than adding to that line.
    m_appendable = text.rfind(kHeader, 0) == 0 && text.back() == '\n';
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        std::string name = codepage::Utf8ToAnsi(line.substr(0, tab));
        std::string address = codepage::Utf8ToAnsi(line.substr(tab + 1));
        // First line wins; a name or an address seen before is ignored, so
        // a damaged index can never give two addresses one file.
        if (!Storable(name) || !Storable(address) || m_nameOf.count(address) ||
            m_addressOf.count(name))
            continue;
        m_nameOf[address] = name;
        m_addressOf[name] = address;
    }
}

std::string PictureIndex::FullPath(const std::string& name) const
{
    return m_folder.str() + "/" + name;
}

bool PictureIndex::Taken(const std::string& name) const
{
    if (m_addressOf.count(name) != 0 || name == kFileName)
        return true;
    std::error_code error;
    return std::filesystem::symlink_status(platform::ToPosixPath(FullPath(name).c_str()), error)
               .type() != std::filesystem::file_type::not_found;
}

CString PictureIndex::NameFor(const CString& address, const CString& baseName)
{
    const std::string key = address.str();
    auto known = m_nameOf.find(key);
    if (known != m_nameOf.end())
        return CString(known->second.c_str());
    const std::string base = baseName.str();
    if (base.empty())
        return CString();
    if (!Storable(key) || !Storable(base))
        return baseName; // cannot be recorded: today's name, unindexed

    std::string name = base;
    if (Taken(name)) {
        std::string stem, extension;
        SplitExtension(base, stem, extension);
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%08x",
                      static_cast<unsigned>(platform::Fnv1a32(key)));
        name = stem + suffix + extension;
        for (int n = 2; Taken(name); ++n)
            name = stem + suffix + "_" + std::to_string(n) + extension;
    }
    m_nameOf[key] = name;
    m_addressOf[name] = key;
    m_unsaved.emplace_back(name, key);
    return CString(name.c_str());
}

bool PictureIndex::HasFile(const CString& address) const
{
    auto known = m_nameOf.find(address.str());
    if (known == m_nameOf.end())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(platform::ToPosixPath(FullPath(known->second).c_str()),
                                            error);
}

BOOL PictureIndex::Save()
{
    if (m_unsaved.empty())
        return TRUE;
    auto line = [](const std::string& name, const std::string& address) {
        std::string text = codepage::AnsiToUtf8(name);
        text += '\t';
        text += codepage::AnsiToUtf8(address);
        text += '\n';
        return text;
    };
    if (m_appendable) {
        // The new lines only: no new file and no rename for every page.
        std::string lines;
        for (const auto& [name, address] : m_unsaved)
            lines += line(name, address);
        if (platform::AppendDurably(platform::ToPosixPath(FullPath(kFileName).c_str()), lines)) {
            m_unsaved.clear();
            return TRUE;
        }
        // Part of the lines may be there: the index is written whole.
    }
    std::string text = kHeader;
    for (const auto& [name, address] : m_addressOf)
        text += line(name, address);
    // Written whole: a stop or a full disk never leaves half an index.
    CWholeFile file;
    if (!file.Open(FullPath(kFileName).c_str()) || !file.Write(text.data(), text.size()) ||
        !file.Commit()) {
        m_appendable = false;
        return FALSE;
    }
    m_unsaved.clear();
    m_appendable = true;
    return TRUE;
}
