// The network error codes and the download bounds, under the name the page
// loader (crawl/CPageWalk, platform/mshtml) still includes them by. New code
// includes NetErrors.h and HttpClient.h; this header goes once the page
// loader does.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
