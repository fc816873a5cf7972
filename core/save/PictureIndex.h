// The index of one picture folder: which file holds the picture of which
// address, and whether that file is whole. Pictures are named after the last
// component of their address in a folder that several threads, re-runs and
// other processes share, so two addresses with the same last component would
// otherwise overwrite each other. The index makes the name a property of the
// address: the same address always maps to the same file, another address
// whose name is taken gets a distinct, stable name, and a picture whose file
// is known whole is not fetched again.
//
// On disk: a hidden file ".skarrow-index.tsv" in the picture folder, UTF-8,
// after a "#" comment line one line per fact:
//   "file name<TAB>address"              the address's file is named
//   "file name<TAB>address<TAB>bytes"    ... and lies whole with that size
// It grows by appended lines (the first line of a name or an address wins; a
// later line of the same pair adds the size; a last line without its line end
// is passed over) and is written whole only when it cannot be appended to.
// A line whose name is no plain name of that folder ("../x", "a/b", the
// index's or the lock's own name, control characters) is ignored, and said
// once a run in the log. A missing or unreadable index reads as empty; files in
// the folder that it does not name are never given to an address.
//
// Several processes: every choice of a new name and every write of the
// index happens under the folder's lock (platform::FolderLock), after
// reading what other processes added since, so the choice of a name is
// recorded before anyone else can choose, and nobody's lines are lost.
//
// Encoding: names, addresses and the folder are UTF-8, in memory as on disk;
// the folder path uses '/' like every path of the page writer. Not shared
// between threads (the crawl thread owns it).
#pragma once

#include "platform/kernel/WinTypes.h"
#include <string>
#include <vector>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PictureIndex {
public:
    static constexpr const char* kFileName = ".skarrow-index.tsv";
    // Tries of a name made distinct by the address's hash before the name
    // is the hash alone.
    static constexpr int kNameTries = 16;

    // The folder whose index is held; empty before the first Use.
    const std::string& Folder() const { return m_folder; }
    // Holds the index of folder from now on, reading it from disk when it is
    // another folder than the one held.
    void Use(const std::string& folder);

    // The file name of address's picture: the recorded one, else baseName
    // (shortened to fit the file system) when nobody uses it, else a name
    // made distinct by a hash of the address. The new name is recorded at
    // once when the folder exists (else by Save). An empty baseName gives ""
    // and records nothing; so does a name that cannot be chosen, and then
    // NameError(address) tells the errno why.
    std::string NameFor(const std::string& address, const std::string& baseName);
    int NameError(const std::string& address) const;
    // True when address is recorded and its file lies whole in the folder:
    // of the recorded size, or, for a line without a size (older versions
    // wrote none), a non-empty file that does not end early (see the .cpp).
    bool HasFile(const std::string& address) const;
    // Records that address's file now lies whole with size bytes.
    BOOL RecordSaved(const std::string& address, std::uint64_t size);
    // Writes the lines not yet written; FALSE when they could not be written
    // (the pictures are still named as recorded in memory).
    BOOL Save();

    // A name that may stand in the index: one plain file in the folder, not
    // the index, the lock or a temporary file of the system.
    static bool PlainName(const std::string& name);

private:
    static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
    struct Line {
        std::string name;
        std::string address;
        std::uint64_t size = kUnknownSize;
    };

    std::string PosixFolder() const;
    // The picture folder is a real folder or not made yet; never a link: no
    // index is read from or written to wherever a planted link points.
    bool FolderIsPlain() const;
    std::string PosixPath(const std::string& name) const;
    // Reads what was added to the file on disk since the last read (all of
    // it when it was replaced), then fits the unwritten lines to it.
    void Refresh();
    void ReadLines(const std::string& text, std::size_t from);
    void Learn(const Line& line);
    // The free name for key; "" with *error set when none can be had.
    std::string ChooseName(const std::string& key, const std::string& base, int* error) const;
    // 0 when free, EEXIST when taken, else the errno of looking.
    int Taken(const std::string& name) const;
    // Writes the unwritten lines (appended, or the file whole).
    BOOL WriteUnsaved();

    std::string m_folder;
    std::map<std::string, std::string> m_nameOf;    // address -> file name
    std::map<std::string, std::string> m_addressOf; // file name -> address
    std::map<std::string, std::uint64_t> m_sizeOf;  // address -> whole size
    std::map<std::string, int> m_nameErrors;        // address -> errno
    // Lines not yet on disk, in order.
    std::vector<Line> m_unsaved;
    // What of the file on disk was read: its identity and the bytes up to
    // the end of its last whole line.
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::uint64_t m_readBytes = 0;
    // The file on disk starts with a known header and ends with a whole
    // line: new lines are appended to it. Else it is written whole.
    bool m_appendable = false;
};
