// The encoding of saved files. The page processor works on ANSI (GB18030)
// text; files for people are UTF-8, converted once, on the way to the file:
// every character survives, as GB18030 covers all of Unicode. Text files
// get LF line ends; a saved page's head declares UTF-8 in place of the
// charset the forum declared (or none, when it came in the HTTP header).
#pragma once

#include <string>
#include <string_view>

namespace saved {

// ANSI text of a saved file -> its bytes: UTF-8, and for a text file CR LF
// pairs become LF.
std::string FileBytes(std::string_view ansi, bool textFile);

// A page's head markup (UTF-8) with every charset declaration of the head
// (<meta charset> or <meta http-equiv="Content-Type" content="...charset=...">)
// removed and <meta charset="utf-8"> put first into it. Markup without a
// <head> gets the declaration at the start.
std::string DeclareUtf8(std::string_view utf8Head);

// ANSI text of a whole saved page -> the bytes of its file: FileBytes, and
// for an HTML page DeclareUtf8 on its head (everything up to "</head>").
// Only the head is searched for declarations: a page without one gets the
// declaration at the start, and its body stays as it is.
std::string PageFileBytes(std::string_view ansi, bool textFile);

} // namespace saved
