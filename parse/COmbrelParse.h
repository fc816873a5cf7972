// The page processor for one thread of the Ombrel forum. The crawl thread
// makes one per task (one thread address typed by the user) and loads every
// page of that thread through it; the base loads a page into a fresh
// document and calls ProcessDocument() once it is complete.
//
// Encoding: every CString here holds ANSI text (GBK); BSTRs from the engine
// are UTF-16 and are turned into ANSI on arrival. Paths are ANSI with '/'
// between their parts; the platform's file functions map them to the file
// system.
//
// Threads: created, used and released on the crawl thread only.
#pragma once

#include "config/CGrabConfig.h"
#include "html/CHtmlParse.h"
#include "output/PictureIndex.h"
#include "output/SavedPageFile.h"
#include "platform/kernel/WinTypes.h"
#include "platform/mshtml/Mshtml.h"
#include "platform/text/CString.h"

#include <cstdint>
#include <functional>

// Kinds of FindChild.
constexpr int FIND_BY_TAG = 0;
constexpr int FIND_BY_CLASS = 1;

class COmbrelParse : public CHtmlParse {
public:
    COmbrelParse();

    // Reads the loaded page, writes (or skips, or deletes) its file and ends
    // the host's message loop for this page with PostQuitMessage(0).
    HRESULT ProcessDocument() override;

    // ---- Output routines: all append to m_file, which must be open.
    // ANSI form of text; FALSE (nothing written) for NULL or empty text.
    BOOL AppendBstr(BSTR text);
    // length bytes of ANSI text; FALSE (nothing written) for NULL or 0.
    BOOL AppendText(const char* text, int length);
    // The element's markup as a saved page carries it (GetSavedHtml);
    // nothing for NULL or unreadable markup.
    void AppendSavedHtml(IHTMLElement* element);
    // First element of items whose tag name (FIND_BY_TAG) or class name
    // (FIND_BY_CLASS) equals text (ANSI), as a new reference; NULL otherwise.
    IHTMLElement* FindChild(IHTMLElementCollection* items, int kind, const char* text);

    // ---- Page head and title block (parse/COmbrelParseHead.cpp).
    HRESULT GetDocTitle(CString& title);
    HRESULT WriteHead();
    // The content guide every thread page has (new reference); without it
    // the page is no thread page: ERR_INVALID_URL and a failure status.
    HRESULT FindContentGuide(IHTMLElement** guide);
    HRESULT WriteContentGuide();
    HRESULT WriteTitleBlock();
    // First direct child of body with class "pagewrap" (new reference) or NULL.
    IHTMLElement* FindPageWrap(IHTMLElement* body);

    // ---- Page navigation (parse/COmbrelParseNav.cpp).
    HRESULT ParsePageNav();
    // target = the element's resolved href; unchanged when it cannot be read.
    HRESULT GetLinkHref(IHTMLElement* element, CString& target);

    // ---- Posts and filters (parse/COmbrelParsePosts.cpp).
    HRESULT ParseAuthorName(IHTMLElement* element, CString& name);
    // The "firstAuthor" element (new reference) or NULL; learns m_strStarter.
    IHTMLElement* ParseFirstAuthor();
    HRESULT WritePosts();

    // ---- Output file, writers, pictures, stylesheets (output/).
    BOOL OpenOutput();
    HRESULT WriteHtml();
    HRESULT WriteText();
    int WriteElement(BOOL checkLength, IHTMLElement* element);
    BOOL WriteSeparator();
    int CollectPictures(IHTMLElement* post);
    // Creates the picture folder of the page and writes its index, so that
    // the names the page's srcs use are recorded before any download.
    BOOL CreatePictureFolder();
    // TRUE when the picture of address already lies complete in the page's
    // picture folder (it is then not fetched again).
    BOOL HasPicture(const CString& address);
    // Why address's picture has no file name (an errno), 0 when it has one
    // or its address names none.
    int PictureNameError(const CString& address);
    // Notes in the picture folder's index that address's picture now lies
    // whole, size bytes.
    BOOL RecordPicture(const CString& address, std::uint64_t size);
    BOOL SaveStylesheets();

    // ---- Per-page and per-task state (read and written by the crawl thread
    // as documented at each member).
    int m_nResult = 0; // result code of the page (output/ResultCodes.h)
    // Output file of the current page: written whole, it reaches its final
    // name only when the page is complete and kept (ProcessDocument), and
    // is turned from ANSI into UTF-8 on the way.
    SavedPageFile m_file;
    BOOL m_bFileOpen = FALSE;     // TRUE while m_file is open
    BOOL m_bPageNumbered = FALSE; // this page's navigation gave its own number
    BOOL m_bPageDeleted = FALSE;  // this page's file was deleted (no starter's post)
    CString m_strFailedFile;      // file that could not be created or written
    int m_nFileError = 0;         // errno of that failure
    CString m_strPageAuthor;      // author of the page's first post
    // The text of each author line this page wrote (the kept posts'), as
    // rendered, in order: the record takes the page's authors and first
    // post date from them.
    CStringArray m_arrAuthorLines;
    CString m_strTitle; // the page's title (set by OpenOutput)
    // The folder a continued thread's pages go to (the folder of its
    // record); empty: the save folder, or the thread's folder in it.
    CString m_strFixedOutDir;
    BOOL m_bDetour = FALSE;           // next load is the thread's first page
    CString m_strOutDir;              // folder of the page file (set by OpenOutput)
    CString m_strStarter;             // the thread starter, learned once per task (or given)
    int m_nStarterPosts = 0;          // starter's posts on this page (0 / non-zero)
    CString m_strOutPath;             // file created for this page; empty when none
    int m_nLastPage = 1;              // the thread's last page
    int m_nCurPage = 1;               // the current page
    CString m_strFirstPageUrl;        // the thread's first page
    CString m_strPageUrl;             // the page being processed
    CString m_strNextUrl;             // the next page; empty when there is none
    CStringArray m_arrPictures;       // picture addresses of the kept posts, in order
    PictureIndex m_pictureIndex;      // index of the picture folder last used
    CGrabConfig* m_pConfig = nullptr; // settings of the run; borrowed
    // Called (on the crawl thread) as soon as a page's navigation is read and
    // before the page is written: m_strNextUrl is final by then, so the next
    // page's fetch can start while this one is still being saved. Empty: no
    // one is told.
    std::function<void()> m_onNavigationRead;

    // Paths of the page files this task wrote and kept, so that a later page
    // of the same task that has no page number of its own does not replace
    // an earlier one.
    CStringArray m_arrWrittenPaths;
    // Those this run of the task wrote: a page that claims a number met
    // before in this run does not replace the earlier page either.
    CStringArray m_arrRunPaths;
    // Tells whether a file name (ANSI) in a folder belongs to another
    // thread saved there; such a name is never written. Empty: none does.
    std::function<bool(const CString& folder, const CString& name)> m_isOthersFile;

    // A stylesheet missing both beside the program and in the installation
    // is logged on the task's first page only.
    BOOL m_bStylesheetMissingLogged = FALSE;
    // The folder the stylesheets were last copied into (ANSI): the later
    // pages of the task that write into it need not compare them again.
    CString m_strStylesheetsFolder;

protected:
    // Destroyed by the last Release (the base's destructor is virtual).
    ~COmbrelParse() override;
};

// Local name of a picture: "image/N" relative to the page file (fullPath
// FALSE, used for the rewritten src), or m_strOutDir + "/image/N" (fullPath
// TRUE, the download target). N is the file the picture folder's index gives
// the address: the address after its last "/", made safe so it always names
// a file inside the "image" folder, and made distinct when another address
// already holds that name. Empty text when the address has no "/", and, with
// fullPath TRUE, when no name can be had (see PictureNameError).
CString GetPictureLocalPath(COmbrelParse* parse, const CString& url, BOOL fullPath);
