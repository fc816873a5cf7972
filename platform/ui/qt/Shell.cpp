/*
 * Implements the shell folder chooser, its item-list calls and ShellExecuteA on top of Qt, with
 * optional hooks that replace the interactive parts. Each hook is swapped under one mutex and
 * copied out before use, so it runs with no lock held. SHBrowseForFolderA returns a heap
 * ITEMIDLIST holding the chosen POSIX path; SHGetPathFromIDListA copies that path into the
 * caller's buffer, and ILFree deletes the item list. ShellExecuteA resolves the file to an
 * absolute path and returns a status code in the ShellExecute style.
 */
#include "platform/ui/Shell.h"

#include "platform/files/Files.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <cstring>
#include <mutex>

// The item list handed out by SHBrowseForFolderA, created with new there and released by ILFree.
struct ITEMIDLIST {
    std::string path; // POSIX, UTF-8
};

namespace platform::ui {

namespace {
std::mutex g_hookMutex;
FolderBrowserHook g_folderHook;
ShellOpenHook g_openHook;

// Returns a copy taken under the lock, so the caller can call the hook while another thread
// replaces it.
template <class Hook> Hook Copy(const Hook& hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return hook;
}

// Returned through HINSTANCE. Callers of ShellExecuteA read any value above 32 as success; 2 is
// the file-not-found code and 31 the no-association code.
constexpr std::intptr_t kShellOk = 42;
constexpr std::intptr_t kShellFileNotFound = 2;
constexpr std::intptr_t kShellNoAssociation = 31;
} // namespace

void SetFolderBrowserHook(FolderBrowserHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_folderHook = std::move(hook);
}

void SetShellOpenHook(ShellOpenHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_openHook = std::move(hook);
}

} // namespace platform::ui

using namespace platform::ui;

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    // A null info or a missing title gives an empty title; an empty start folder stays empty and
    // is not converted.
    std::string title = info && info->lpszTitle ? info->lpszTitle : "";
    std::string start = info && info->lpszStartFolder && *info->lpszStartFolder
                            ? platform::ToPosixPath(info->lpszStartFolder)
                            : std::string();
    std::optional<std::string> chosen;
    // When a hook is set, it answers in place of the dialog and nothing runs on the user-interface
    // thread.
    if (FolderBrowserHook hook = Copy(g_folderHook)) {
        chosen = hook(title, start);
    } else {
        HWND owner = info ? info->hwndOwner : nullptr;
        // The chooser is built on the user-interface thread, and the lambda fills chosen through
        // its reference capture.
        RunOnUiThread([&]() -> LRESULT {
            QWidget* parent = nullptr;
            if (QtWindowHandle* h = QtWindowHandle::From(owner))
                parent = h->Widget() ? h->Widget()->window() : nullptr;
            // Without an owner the chooser still stays above the dialog
            // that asked for it.
            if (parent == nullptr)
                parent = QApplication::activeModalWidget();
            if (parent == nullptr)
                parent = QApplication::activeWindow();
            QString dir = QFileDialog::getExistingDirectory(parent, Utf8ToQString(title),
                                                            QString::fromStdString(start),
                                                            QFileDialog::ShowDirsOnly);
            if (!dir.isEmpty())
                chosen = dir.toStdString();
            return 0;
        });
    }
    // A cancelled dialog, or a hook that returns nothing or an empty string, gives null.
    if (!chosen || chosen->empty())
        return nullptr;
    return new ITEMIDLIST{*chosen};
}

BOOL SHGetPathFromIDListA(LPITEMIDLIST item, char* path)
{
    if (path == nullptr)
        return FALSE;
    path[0] = '\0';
    if (item == nullptr)
        return FALSE;
    const std::string& chosen = item->path;
    // A path the caller's buffer cannot hold is no path at all.
    if (chosen.empty() || chosen.size() >= static_cast<std::size_t>(MAX_PATH))
        return FALSE;
    // Copies the terminator too; the size check above keeps the copy within MAX_PATH bytes, so a
    // 259-byte path fills exactly 260.
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return TRUE;
}

void ILFree(LPITEMIDLIST item)
{
    delete item;
}

// Owner, verb, parameters and show flag are unnamed and unused; only the file and the directory
// decide what is opened.
HINSTANCE ShellExecuteA(HWND, const char*, const char* file, const char*, const char* directory,
                        int)
{
    if (file == nullptr || *file == '\0')
        return reinterpret_cast<HINSTANCE>(kShellFileNotFound);
    QString path = QString::fromStdString(platform::ToPosixPath(file));
    QFileInfo info(path);
    // A relative file is resolved against the given directory, or the current directory when none
    // is given. Example: "a/../b.txt" with directory "/tmp" becomes "/tmp/b.txt" after cleanPath.
    if (info.isRelative()) {
        QString base = directory && *directory
                           ? QString::fromStdString(platform::ToPosixPath(directory))
                           : QDir::currentPath();
        info = QFileInfo(QDir(base), path);
    }
    std::string absolute = QDir::cleanPath(info.absoluteFilePath()).toStdString();
    // The hook is asked before the existence check, so it also receives paths that do not exist; a
    // false answer reports no association.
    if (ShellOpenHook hook = Copy(g_openHook))
        return reinterpret_cast<HINSTANCE>(hook(absolute) ? kShellOk : kShellNoAssociation);
    if (!info.exists())
        return reinterpret_cast<HINSTANCE>(kShellFileNotFound);
    // openUrl is called on the user-interface thread; its boolean result picks the success code or
    // the no-association code.
    LRESULT opened = RunOnUiThread([&]() -> LRESULT {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(absolute)));
    });
    return reinterpret_cast<HINSTANCE>(opened ? kShellOk : kShellNoAssociation);
}
