// Saves the pages of one task: each page read by the forum reader becomes a
// file (an HTML page rebuilt from the page's own pieces, or a text), named
// by its title and number, in the save folder, the thread's folder or the
// folder of a continued thread; beside it the stylesheets, and the names of
// its pictures in the "image" folder's index.
//
// Encoding: paths and texts handed in and out are UTF-8 with '/' between
// the parts of a path; the page's DOM is UTF-16.
//
// Threads: made, used and dropped by the thread that walks the task.
#pragma once

#include "core/forum/ForumPage.h"
#include "core/save/PictureIndex.h"
#include "core/settings/CGrabConfig.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// What became of one page.
struct SavedPage {
    int result = 0;                       // 0, or an error code (core/save/ResultCodes.h)
    std::string path;                     // the page file written or deleted; empty when none
    std::string folder;                   // the folder the page went to (once known)
    std::string title;                    // the page's title
    bool deleted = false;                 // the file was deleted: the starter did not post here
    bool unchanged = false;               // written, and equal to the file already there
    std::string failedFile;               // the file or folder that could not be made or written
    int fileError = 0;                    // errno of that failure
    std::vector<std::string> authorLines; // the kept author lines' texts, in order
    std::vector<std::string> pictures;    // the kept posts' picture addresses, in order
};

class PageWriter {
public:
    // config: the task's settings, borrowed; an empty save folder is set to
    // the program's folder on the first page.
    explicit PageWriter(CGrabConfig& config);

    CGrabConfig& Settings() const { return *m_config; }
    // What the forum reader is to read of a page for these settings.
    forum::ReadSettings ReadSettings() const;
    void SetSettings(CGrabConfig& config) { m_config = &config; }

    // A continued thread's pages stay beside its record, in folder.
    void KeepInFolder(const std::string& folder) { m_fixedFolder = folder; }
    // A file an earlier run saved for this thread: no later page takes its name.
    void NoteOwnFile(const std::string& path) { m_writtenPaths.insert(path); }
    // Tells whether a file name in a folder belongs to another thread saved
    // there; such a name is never written. Empty: none does.
    using OthersFileCheck = std::function<bool(const std::string& folder, const std::string& name)>;
    void SetOthersFileCheck(OthersFileCheck check) { m_isOthersFile = std::move(check); }
    // The navigation bar an HTML page that has none yet is first written
    // with, from its number, its path and the file name the next page would
    // take (empty when the thread ends here); empty: none. The thread's
    // views set the right bars when the task ends and rewrite only the pages
    // whose bar differs, so a good first bar spares writing every page twice.
    using NewPageBar = std::function<std::string(int number, const std::string& path,
                                                 const std::string& nextFile)>;
    void SetNewPageBar(NewPageBar bar) { m_newPageBar = std::move(bar); }

    // Writes page (whose nodes it may change: the stylesheet links and the
    // pictures' src point at the local copies) as page number `number`;
    // numbered: the page's navigation gave that number itself.
    SavedPage Write(const forum::ForumPage& page, int number, bool numbered);

    // ---- The pictures of the page last written, in its "image" folder.
    // Makes the folder and writes its index, so that the names the page
    // uses are recorded before any download.
    bool CreatePictureFolder();
    // The file to write address's picture to; empty when it has no name
    // (see PictureNameError) or the folder is a link.
    std::string PictureTarget(const std::string& address);
    // True when the picture of address lies whole in the folder already.
    bool HasPicture(const std::string& address);
    // Why address's picture has no file name (an errno); 0 when it has one
    // or its address names none.
    int PictureNameError(const std::string& address);
    // Notes that address's picture now lies whole, size bytes.
    bool RecordPicture(const std::string& address, std::uint64_t size);

    // Copies the stylesheets beside the program (or the installation's)
    // into folder, once per folder and task; false when the settings want
    // no local stylesheets.
    bool SaveStylesheets(const std::string& folder);

private:
    // Chooses the page's folder; MakeFolder makes it, only for a page that
    // is kept: a thread that saves nothing leaves no folder behind.
    void ChooseFolder(const SavedPage& saved);
    bool MakeFolder(SavedPage& saved);
    std::string PageFileName(const std::string& name, int number, bool numbered) const;
    std::string LocalPictureSrc(const std::string& address);

    CGrabConfig* m_config;
    std::string m_fixedFolder;
    std::string m_folder; // of the page last written
    enum class Making { None, Thread, SaveFolder } m_making = Making::None; // m_folder is made so
    std::set<std::string> m_writtenPaths; // this task's page files (earlier runs' too)
    std::set<std::string> m_runPaths;     // those this run wrote
    OthersFileCheck m_isOthersFile;
    NewPageBar m_newPageBar;
    PictureIndex m_pictureIndex;
    bool m_stylesheetMissingTold = false;
    std::string m_stylesheetsFolder; // where they were last copied
};

// A picture's local name relative to its page, "image/N", as the page's src
// writes it; N is the name folderIndex gives the address (empty index: the
// address after its last "/", made safe). Empty when the address has no "/".
std::string PictureSrc(PictureIndex* folderIndex, const std::string& address);
// The file a picture is written to: <folder>/image/N; empty when the
// address names no file, or when a link stands in the "image" folder's
// place (it would send the picture out of the save folder).
std::string PictureFile(PictureIndex* folderIndex, const std::string& folder,
                        const std::string& address);
