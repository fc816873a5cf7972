#include "platform/mshtml/HtmlEngine.h"

#include "platform/mshtml/HtmlEngineFactory.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"
#include "platform/net/InternetSession.h"

#include <atomic>

namespace {
// Pages give up after the same time without progress as pictures
// (SKARROW_STALL_SECONDS when set, else 30 s).
std::atomic<int> g_stallSeconds{platform::StallSeconds()};
} // namespace

namespace platform {

void SetHtmlEngineStallSeconds(int seconds)
{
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
