// The form of saved files. The page writer's text is UTF-8, and so are the
// files for people, whatever the forum served. Text files get LF line
// ends; a saved page's head declares UTF-8 in place of the charset the
// forum declared (or none, when it came in the HTTP header).
#pragma once

#include <string>
#include <string_view>

namespace saved {

// The text of a saved file -> its bytes: for a text file CR LF pairs become
// LF, an HTML page stays as it is.
std::string FileBytes(std::string_view utf8, bool textFile);

// A page's head markup (UTF-8) with every charset declaration of the head
// (<meta charset> or <meta http-equiv="Content-Type" content="...charset=...">)
// removed and <meta charset="utf-8"> put first into it. Markup without a
// <head> gets the declaration at the start.
std::string DeclareUtf8(std::string_view utf8Head);

// The text of a whole saved page -> the bytes of its file: FileBytes, and
// for an HTML page DeclareUtf8 on its head (everything up to "</head>").
// Only the head is searched for declarations: a page without one gets the
// declaration at the start, and its body stays as it is.
std::string PageFileBytes(std::string_view text, bool textFile);

} // namespace saved
