/*
 * Holds a process-wide stall time in seconds, 30 by default, and creates the HTML document factory
 * and reports the engine's live object count.
 */
#include "HtmlEngine.h"

#include "HtmlEngineFactory.h"
#include "HtmlEngineObjectCount.h"

#include <atomic>

namespace {
std::atomic<int> g_stallSeconds{30};
}

namespace platform {

void SetHtmlEngineStallSeconds(int seconds)
{
    // Zero or negative values are stored as 1.
    g_stallSeconds = seconds > 0 ? seconds : 1;
}

int HtmlEngineStallSeconds()
{
    return g_stallSeconds.load();
}

IClassFactory* CreateHtmlDocumentFactory()
{
    return new HtmlEngineFactory;
}

long HtmlEngineLiveObjects()
{
    return HtmlEngineObjectCount::Live();
}

} // namespace platform
