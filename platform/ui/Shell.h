// The shell functions the dialogs use: the folder browser and opening a
// folder in the desktop's file manager. Paths are UTF-8 with '/', on this
// side as the toolkit sees them.
#pragma once

#include "platform/ui/UiTypes.h"

#include <functional>
#include <optional>
#include <string>

// A chosen item of the folder browser; free it with ILFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPITEMIDLIST pidlRoot;
    char* pszDisplayName;
    const char* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
    // Our addition: the folder the chooser opens at, in place of the
    // callback and selection message the platform uses for it.
    const char* lpszStartFolder;
};
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;

// Lets the user choose a folder; null when the user cancelled.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// The item's path ('/', no trailing '/' except at the root) into a buffer of MAX_PATH bytes;
// FALSE and "" when there is none or it does not fit.
BOOL SHGetPathFromIDListA(LPITEMIDLIST item, char* path);
void ILFree(LPITEMIDLIST item);

// Opens file (a folder opens in the file manager). A relative path is taken
// from directory, else from the current directory. Returns a value above 32
// on success.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int show);

namespace platform::ui {
// Tests answer the folder browser: the hook gets the title and the folder it
// opens at ("" for none) and gives the chosen folder, or nothing for cancel.
using FolderBrowserHook =
    std::function<std::optional<std::string>(const std::string& title, const std::string& start)>;
void SetFolderBrowserHook(FolderBrowserHook hook);
// Tests see what would be opened (an absolute POSIX UTF-8 path); the hook's
// result is whether it was opened.
using ShellOpenHook = std::function<bool(const std::string& path)>;
void SetShellOpenHook(ShellOpenHook hook);
} // namespace platform::ui
