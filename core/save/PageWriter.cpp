#include "core/save/PageWriter.h"

#include "core/log/CLog.h"
#include "core/save/OutputNames.h"
#include "core/save/ResultCodes.h"
#include "core/save/SavedPageFile.h"
#include "core/settings/AppLocations.h"
#include "platform/dom/DomSerializer.h"
#include "platform/files/Files.h"
#include "platform/text/CodePage.h"
#include "platform/text/Printf.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// The saved page's frame. Literals are UTF-8 text like every piece of the
// page: they are appended byte for byte with no line end between pieces.
constexpr const char kHtmlStart[] = "<html>";
constexpr const char kBodyStart[] = "<body><div></div><div class=\"pagewrap\"><div ></div>";
constexpr const char kHtmlFooter[] =
    "<table  cellspacing=0 border=0><tr><td  WIDTH=28></td><td></td></tr></table><p><div "
    "class=\"footer\"><br><p><font size=\"2\"color=\"#000000\">由@Skarrow@抓取&nbsp;</font></"
    "div></body></html>";
constexpr const char kSeparator[] = "\r\n===================================================\r\n";
constexpr const char kTextFooter[] = "\r\n===========[ 由@Skarrow@抓取 ]===========";

// Local stylesheet names, given to the first three stylesheet LINK children
// of the head in this order; other links (an icon) keep their own.
const char16_t* const kLocalStylesheets[] = {u"nav.css", u"page4.css", u"shangjia_css.css"};

constexpr int kMaxPageNameTries = 100000;

// The picture's file name inside the "image" folder: the address after its
// last "/". It must name a file in that folder and nothing else, so a
// backslash (a separator on the way to the file system) becomes "_", and
// the names "." and ".." (the folder itself, its parent) become "_" and
// "__". Everything else, a query part included, is kept.
std::string SafePictureName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '_');
    if (name == "." || name == "..")
        std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// The name as part of a relative address in the page: "%", "?" and "#"
// would otherwise be read as an escape, a query or a fragment, and the
// page would not name the file the picture was saved to.
std::string EscapeForSrc(const std::string& name)
{
    std::string out;
    for (int pos = 0; pos < static_cast<int>(name.size());) {
        int n = codepage::CharLength(name, static_cast<std::size_t>(pos));
        char c = name[pos];
        if (n == 1 && c == '%')
            out += "%25";
        else if (n == 1 && c == '?')
            out += "%3F";
        else if (n == 1 && c == '#')
            out += "%23";
        else
            out += std::string(name.c_str() + pos, n);
        pos += n;
    }
    return out;
}

// The name the folder's index gives address; empty when it has no "/".
std::string PictureName(PictureIndex* folderIndex, const std::string& address)
{
    const std::string& url = address;
    const std::size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    std::string name = SafePictureName(url.substr(slash + 1));
    if (folderIndex != nullptr)
        name = folderIndex->NameFor(url, name);
    return name;
}

// The page being written, appended to in UTF-8.
class PageText {
public:
    explicit PageText(SavedPageFile& file) : m_file(file) {}
    void Append(const char* literal)
    {
        m_file.Write(literal, std::char_traits<char>::length(literal));
    }
    // The UTF-8 form of text; nothing for empty text.
    void Append(std::u16string_view text)
    {
        const std::string utf8 = codepage::WideToUtf8(text);
        if (!utf8.empty())
            m_file.Write(utf8.data(), utf8.size());
    }
    // The node's markup as a saved page carries it: inert (see DomSerializer).
    void AppendMarkup(const DomNode* node)
    {
        if (node != nullptr)
            Append(DomSerializer::InertOuterHtml(*node));
    }

private:
    SavedPageFile& m_file;
};

} // namespace

std::string PictureSrc(PictureIndex* folderIndex, const std::string& address)
{
    if (address.find('/') == std::string::npos)
        return std::string();
    return ("image/" + EscapeForSrc(PictureName(folderIndex, address)));
}

PageWriter::PageWriter(CGrabConfig& config) : m_config(&config) {}

forum::ReadSettings PageWriter::ReadSettings() const
{
    forum::ReadSettings settings;
    settings.onlyStarter = m_config->m_bOnlyLz;
    settings.minText =
        m_config->m_bWordsFilter && m_config->m_nMinText > 0 ? m_config->m_nMinText : 0;
    settings.text = m_config->m_bOnlyText;
    settings.pictures = m_config->m_bDwImage;
    return settings;
}

void PageWriter::ChooseFolder(const SavedPage& saved)
{
    CGrabConfig& config = *m_config;
    if (config.m_strSaveDir.empty())
        config.m_strSaveDir = ResolveAppPath(".//");
    m_making = Making::None;
    if (!m_fixedFolder.empty()) {
        // A continued thread: its pages stay beside its record.
        m_folder = m_fixedFolder;
    } else if (config.m_bCreateDir) {
        // An empty folder name (no site suffix, or only dots) means the save
        // folder itself.
        const std::string cleaned = RemoveBadFileChars(std::string(saved.title));
        const std::string folder =
            FitFileName(VisibleName(StripSiteSuffix(cleaned)), std::string());
        // Joined with one '/' whatever the setting ends in.
        m_folder = locations::CleanPath(config.m_strSaveDir + "/" + folder);
        m_making = folder.empty() ? Making::SaveFolder : Making::Thread;
    } else {
        m_folder = locations::CleanPath(config.m_strSaveDir);
    }
}

bool PageWriter::MakeFolder(SavedPage& saved)
{
    // The save folder itself may be a link the user made; a thread's
    // folder inside it must be a real one (CreateFolder).
    int error = 0;
    const BOOL made =
        m_making == Making::None ? TRUE
        : m_making == Making::SaveFolder
            ? CreateDirectoryA(m_folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS
            : CreateFolder(m_folder.c_str(), &error);
    if (!made) {
        saved.result = ERR_CREATE_DIR;
        saved.failedFile = m_folder;
        saved.fileError = error;
        return false;
    }
    return true;
}

// Names depend only on the title and the page number: page 1 is T.ext and
// page N is T_N.ext, whatever ran before, so a thread saved again replaces
// exactly its own files. A name that is taken gets the next one of T_N.ext,
// T_N_2.ext, T_N_3.ext...: taken are the names other threads saved into this
// folder own, the files this run wrote (pages that claim one number) and,
// for a page without a number of its own, every file of this task.
std::string PageWriter::PageFileName(const std::string& name, int number, bool numbered) const
{
    const char* extension = m_config->m_bOnlyText ? ".txt" : ".html";
    const auto taken = [&](const std::string& fileName) {
        const std::string path = m_folder + "/" + fileName;
        if ((numbered ? m_runPaths : m_writtenPaths).count(path) != 0)
            return true;
        return m_isOthersFile && m_isOthersFile(m_folder, fileName);
    };
    std::string tail;
    if (numbered && number > 1)
        tail = text::Printf("_%d%s", number, extension);
    else
        tail = extension;
    std::string fileName = FitFileName(std::string(name), tail);
    // Bounded: a folder never holds that many names of one page.
    for (int n = 2; n <= kMaxPageNameTries && taken(fileName); ++n) {
        if (n == 2)
            tail = text::Printf("_%d%s", number, extension);
        else
            tail = text::Printf("_%d_%d%s", number, n - 1, extension);
        fileName = FitFileName(std::string(name), tail);
    }
    return fileName;
}

SavedPage PageWriter::Write(const forum::ForumPage& page, int number, bool numbered)
{
    SavedPage saved;
    const CGrabConfig& config = *m_config;
    saved.title = codepage::WideToUtf8(page.title);
    ChooseFolder(saved);
    saved.folder = m_folder;
    // A title that leaves nothing visible still gives the page a name that
    // can be seen and found.
    std::string name = VisibleName(RemoveBadFileChars(std::string(saved.title)));
    if (name.empty())
        name = kUntitledName;
    saved.path = m_folder + "/" + PageFileName(name, number, numbered);

    // The page reaches its final name only complete and kept: a failed page
    // leaves whatever an earlier run saved under that name. A page saved
    // again unchanged keeps its file and time stamp.
    SavedPageFile file;
    file.SetKeepUnchanged(true);
    file.Open(saved.path.c_str(), config.m_bOnlyText);
    if (m_newPageBar && !config.m_bOnlyText) {
        // The walk goes on to the page the "下一页" link names, unless this
        // is the last page asked for.
        const bool goesOn =
            !page.nav.next.empty() && (config.m_nUntilPage <= 0 || number < config.m_nUntilPage);
        file.SetNewPageBar(m_newPageBar(
            number, saved.path, goesOn ? PageFileName(name, number + 1, true) : std::string()));
    }

    PageText out(file);
    if (!config.m_bOnlyText) {
        // Links to the forum's own root stay links to the forum; the local
        // names given below (stylesheets, pictures) come after and win.
        for (const forum::OfflineLink& link : page.offlineLinks)
            link.node->SetAttribute(link.attribute, link.address, true);
        out.Append(kHtmlStart);
        if (page.head != nullptr) {
            if (config.m_bLocalStyle) {
                for (std::size_t k = 0; k < page.headLinks.size(); ++k)
                    page.headLinks[k]->SetAttribute(u"href", kLocalStylesheets[k], true);
            }
            out.AppendMarkup(page.head);
        }
        out.Append(kBodyStart);
    }
    if (page.contentGuide == nullptr) {
        // No thread page: nothing of it is kept.
        saved.result = ERR_INVALID_URL;
    } else {
        if (!config.m_bOnlyText) {
            out.AppendMarkup(page.contentGuide);
            for (const DomNode* node : page.titleBlock)
                out.AppendMarkup(node);
        }
        for (const std::u16string& line : page.authorLines)
            saved.authorLines.push_back(codepage::WideToUtf8(line));
        for (const forum::Piece& piece : page.pieces) {
            // Pictures first, so the written body already points at the
            // local copies; a body the length filter drops still has them
            // collected.
            for (const forum::Picture& picture : piece.pictures) {
                const std::string address = codepage::WideToUtf8(picture.address);
                saved.pictures.push_back(address);
                picture.img->SetAttribute(u"src", codepage::Utf8ToWide(LocalPictureSrc(address)),
                                          true);
            }
            if (!piece.kept)
                continue;
            if (config.m_bOnlyText) {
                // The separator follows every element, even one with no text.
                out.Append(piece.text);
                out.Append(kSeparator);
            } else {
                out.AppendMarkup(piece.node);
            }
        }
        // A page whose post list is missing ends where its posts would be.
        if (page.firstAuthor == nullptr || page.postList)
            out.Append(config.m_bOnlyText ? kTextFooter : kHtmlFooter);
    }

    const bool lacksStarter = config.m_bSkipWithoutLz && config.m_bOnlyLz && page.starterPosts == 0;
    if (saved.result != 0 || lacksStarter) {
        file.Abort();
    } else if (!MakeFolder(saved)) {
        file.Abort();
        saved.path.clear();
        return saved;
    } else if (!file.Commit()) {
        saved.result = file.Created() ? ERR_WRITE_FILE : ERR_CREATE_FILE;
        saved.failedFile = saved.path;
        saved.fileError = file.Error();
        if (!file.Created())
            saved.path.clear();
        return saved;
    } else {
        saved.unchanged = file.Unchanged();
    }
    // Only beside a saved page that links them: a text page, a page that
    // is no thread page and a page not kept have none.
    if (saved.result == 0 && !lacksStarter && !config.m_bOnlyText)
        SaveStylesheets(m_folder);
    if (saved.result == 0 && lacksStarter) {
        // The page is not kept: a copy saved by an earlier run goes too, so
        // a thread saved twice gives the same files. The path stays: the
        // crawl shows it.
        DeleteFileA(saved.path.c_str());
        saved.deleted = true;
    } else if (saved.result == 0) {
        m_writtenPaths.insert(saved.path);
        m_runPaths.insert(saved.path);
    }
    return saved;
}

std::string PageWriter::LocalPictureSrc(const std::string& address)
{
    m_pictureIndex.Use((m_folder + "/image").c_str());
    return PictureSrc(&m_pictureIndex, address);
}

std::string PictureFile(PictureIndex* folderIndex, const std::string& folder,
                        const std::string& address)
{
    const std::string name = PictureName(folderIndex, address);
    // No name, no file: the picture is not fetched.
    if (name.empty())
        return std::string();
    // A link in the picture folder's place would send the pictures out of
    // the save folder: no file to write to, the picture fails.
    struct stat info {};
    const std::string posixFolder = platform::ToPosixPath((folder + "/image").c_str());
    if (::lstat(posixFolder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return std::string();
    return folder + "/image/" + name;
}

std::string PageWriter::PictureTarget(const std::string& address)
{
    m_pictureIndex.Use((m_folder + "/image").c_str());
    return PictureFile(&m_pictureIndex, m_folder, address);
}

bool PageWriter::CreatePictureFolder()
{
    int error = 0;
    const bool created = CreateFolder((m_folder + "/image/").c_str(), &error) != FALSE;
    if (!created) {
        LogString(text::Printf("无法使用图片文件夹 %s/image（%s），本页图片不保存",
                               m_folder.c_str(), platform::DescribeFileError(error)));
    }
    m_pictureIndex.Use((m_folder + "/image").c_str());
    // An index that cannot be written costs only the stable names of a
    // later run; the pictures of this page are still named as recorded.
    if (created)
        m_pictureIndex.Save();
    return created;
}

bool PageWriter::HasPicture(const std::string& address)
{
    m_pictureIndex.Use((m_folder + "/image").c_str());
    return m_pictureIndex.HasFile(address.c_str());
}

int PageWriter::PictureNameError(const std::string& address)
{
    m_pictureIndex.Use((m_folder + "/image").c_str());
    return m_pictureIndex.NameError(address.c_str());
}

bool PageWriter::RecordPicture(const std::string& address, std::uint64_t size)
{
    m_pictureIndex.Use((m_folder + "/image").c_str());
    return m_pictureIndex.RecordSaved(address.c_str(), size) != FALSE;
}

bool PageWriter::SaveStylesheets(const std::string& folder)
{
    if (!m_config->m_bLocalStyle)
        return false;
    // Copied (or found identical) for an earlier page of this task: each
    // copy opens and compares both files, once per page otherwise.
    if (!m_stylesheetsFolder.empty() && m_stylesheetsFolder == folder)
        return true;
    static const char* const kNames[] = {"page4.css", "nav.css", "shangjia_css.css"};
    bool copied = true; // a failed copy is tried again on the next page
    for (const char* name : kNames) {
        // Beside the program first (a build folder or a portable copy), then
        // the installation's share/skarrow/ beside its bin/.
        std::string beside = ResolveAppPath(name);
        std::string installed = ResolveAppPath(std::string("../share/skarrow/") + name);
        std::string source = GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES ? beside
                             : GetFileAttributesA(installed.c_str()) != INVALID_FILE_ATTRIBUTES
                                 ? installed
                                 : std::string();
        if (source.empty()) {
            // The page is still saved, only unstyled: said once per task.
            if (!m_stylesheetMissingTold) {
                LogString(
                    text::Printf("找不到样式表 %s（%s 和 %s 都不存在），保存的页面将缺少它的样式",
                                 name, beside.c_str(), installed.c_str()));
            }
            continue;
        }
        copied = CopyFileA(source.c_str(), (folder + "/" + name).c_str(), FALSE) && copied;
    }
    // Every missing one was named above; the next pages of the task add nothing.
    m_stylesheetMissingTold = true;
    if (copied)
        m_stylesheetsFolder = folder;
    return true;
}
