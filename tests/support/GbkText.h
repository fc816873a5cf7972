// The forum's encoding in tests. Narrow literals are UTF-8, like all of the
// program's text; where a test means the bytes the forum sends (a page
// labelled gb2312) or an older version wrote, it converts with Gbk().
#pragma once

#include "platform/text/CodePage.h"

#include <string>
#include <string_view>

// The GBK (GB18030) bytes of UTF-8 text.
inline std::string Gbk(std::string_view utf8)
{
    return codepage::Utf8ToGb18030(utf8);
}
