// The index of one picture folder: which file holds the picture of which
// address. Pictures are named after the last component of their address in a
// folder that several threads (and re-runs) share, so two addresses with the
// same last component would otherwise overwrite each other. The index makes
// the name a property of the address: the same address always maps to the
// same file, another address whose name is taken gets a distinct, stable
// name, and a picture whose address already has its file is not fetched
// again.
//
// On disk: a hidden file ".skarrow-index.tsv" in the picture folder, UTF-8,
// one "file name<TAB>address" line per picture after a "#" comment line. It
// is written whole once and then grows by appended lines (the first line of
// a name or an address wins, a last line without its line end is passed
// over). A missing or unreadable index reads as empty; files in the folder
// that it does not name are never given to an address (they may hold another
// address's picture from before the index).
//
// Encoding: names, addresses and the folder are ANSI (GBK) in memory; the
// folder path uses '/' like every path of the page processor.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/text/CString.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class PictureIndex {
public:
    static constexpr const char* kFileName = ".skarrow-index.tsv";

    // The folder whose index is held; empty before the first Use.
    const CString& Folder() const { return m_folder; }
    // Holds the index of folder from now on, reading it from disk when it is
    // another folder than the one held.
    void Use(const CString& folder);

    // The file name of address's picture: the recorded one, else baseName
    // when nobody uses it, else a name made distinct by a hash of the
    // address. The new mapping is recorded (written by Save). An empty
    // baseName gives "" and records nothing.
    CString NameFor(const CString& address, const CString& baseName);
    // True when address is recorded and its file lies complete in the folder
    // (files are written whole, so a file under its final name is complete).
    bool HasFile(const CString& address) const;
    // Writes the index when it changed; FALSE when it could not be written
    // (the pictures are still named as recorded in memory).
    BOOL Save();

private:
    bool Taken(const std::string& name) const;
    std::string FullPath(const std::string& name) const; // ANSI, backslashes

    CString m_folder;
    std::map<std::string, std::string> m_nameOf;    // address -> file name
    std::map<std::string, std::string> m_addressOf; // file name -> address
    // Mappings made since the index was last written, in order (none: the
    // index on disk is up to date).
    std::vector<std::pair<std::string, std::string>> m_unsaved; // name, address
    // The file on disk holds every mapping but the unsaved ones and ends
    // with a whole line: new mappings are appended to it. Else the next
    // Save writes it whole.
    bool m_appendable = false;
};
