// Names and folders of the saved pages. Every text is ANSI (GBK); paths
// use backslashes.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/text/CString.h"

// Creates the last component of path (the parent must exist). TRUE when it
// was created or the name already exists.
BOOL CreateFolder(CString path);

// The folder name of a thread: the text before the last "_Ombrel社区" that
// starts at byte 1 or later; empty when there is none (the pages then go to
// the save folder itself). A name that would climb out of the save folder
// ("." or "..") is given as empty too.
CString StripSiteSuffix(CString title);

// Removes every \ / : * ? " < > | (whole characters, so the trail byte of
// a Chinese character is never taken for one); nothing is put in place.
CString RemoveBadFileChars(CString name);
