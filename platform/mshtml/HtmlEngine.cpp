#include "platform/mshtml/HtmlEngine.h"

#include "platform/mshtml/HtmlEngineFactory.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"
#include "platform/mshtml/Mshtml.h"
#include "platform/net/HtmlPageFetcher.h"
#include "platform/net/InternetSession.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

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

void PrefetchHtmlPage(const char* ansiAddress)
{
    if (ansiAddress == nullptr || *ansiAddress == '\0')
        return;
    // The address as a document's load turns it into the one it fetches.
    const std::u16string wide = codepage::AnsiToWide(ansiAddress);
    if (!Url::IsWebAddress(wide))
        return;
    const auto url = Url::Resolve(u"", wide);
    if (!url)
        return;
    HtmlPageFetcher::Prefetch(codepage::WideToUtf8(*url), kHtmlEngineUserAgent,
                              HtmlEngineStallSeconds());
}

void DropHtmlPagePrefetch()
{
    HtmlPageFetcher::DropPrefetch();
}

IClassFactory* CreateHtmlDocumentFactory()
{
    return new HtmlEngineFactory;
}

void RegisterHtmlEngine()
{
    IClassFactory* factory = CreateHtmlDocumentFactory();
    RegisterClassFactory(CLSID_HTMLDocument, factory);
    factory->Release();
}

long HtmlEngineLiveObjects()
{
    return HtmlEngineObjectCount::Live();
}

} // namespace platform

// The engine registers itself when a program that links it starts, before
// main() and before any test replaces it: com/ knows no class of its own.
// Nothing calls into this object otherwise, so the mshtml target asks the
// linker to keep this symbol (and with it the object) in every program.
extern "C" const bool skarrow_html_engine_registered = [] {
    platform::RegisterHtmlEngine();
    return true;
}();
