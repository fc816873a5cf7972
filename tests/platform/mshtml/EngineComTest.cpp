// The engine's COM faces: charset detection, its registration in the class
// registry, its monikers and bind contexts.
#include "platform/com/Com.h"
#include "platform/mshtml/HtmlCharsetSniffer.h"
#include "platform/mshtml/HtmlEngine.h"
#include "platform/mshtml/Mshtml.h"

#include <gtest/gtest.h>

namespace {

TEST(CharsetSniffer, OrderOfEvidence)
{
    std::string gbk = "\xC4\xE3\xBA\xC3"; // 你好 in GBK
    std::string utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";
    // Reading the cases: leading bytes before any markup outrank the content type, and the content
    // type's charset outranks a meta tag. A meta tag is used when the type names no charset, with
    // either attribute order, and the label comes back lower-cased. A meta tag inside a comment,
    // or after 1100 spaces, is ignored and gb18030 is the fallback. A charset name the type gives
    // but that is unknown falls through to the meta tag.
    struct Case {
        std::string bytes;
        const char* contentType;
        const char* label;
    } cases[] = {
        {"\xEF\xBB\xBF" + utf8, "text/html; charset=gbk", "utf-8"},
        {"<meta charset=gbk>" + utf8, "text/html; charset=\"UTF-8\"", "utf-8"},
        {"<meta charset=\"gb2312\">" + gbk, "text/html", "gb2312"},
        {"<META http-equiv=Content-Type content=\"text/html; charset=GBK\">" + gbk, "", "gbk"},
        {"<meta content='text/html; charset=utf-8' http-equiv='content-type'>" + utf8, "", "utf-8"},
        {"<!-- <meta charset=utf-8> -->" + gbk, "", "gb18030"},
        {std::string(1100, ' ') + "<meta charset=utf-8>" + gbk, "", "gb18030"},
        {gbk, "", "gb18030"},
        {"<meta charset=utf-8>" + utf8, "text/html; charset=no-such-thing", "utf-8"},
    };
    for (const auto& c : cases) {
        std::string used;
        // Decode returns UTF-16 text and writes the label it used; every case must decode to the
        // same two characters.
        std::u16string text = HtmlCharsetSniffer::Decode(c.bytes, c.contentType, &used);
        EXPECT_EQ(used, c.label) << c.bytes;
        EXPECT_NE(text.find(u"你好"), std::u16string::npos) << c.bytes;
    }
}

TEST(Com, ClassRegistry)
{
    // A second CoInitialize on the same thread answers S_FALSE, and each call is balanced by one
    // CoUninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();

    IClassFactory* factory = nullptr;
    // The document class can be obtained from the registry with no registration done by the test.
    ASSERT_EQ(CoGetClassObject(CLSID_HTMLDocument, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IHTMLDocument2* document = nullptr;
    ASSERT_EQ(
        factory->CreateInstance(nullptr, IID_IHTMLDocument2, reinterpret_cast<void**>(&document)),
        S_OK);
    platform::CBstr state;
    document->get_readyState(&state);
    EXPECT_EQ(std::u16string(platform::BstrView(state)), u"uninitialized");
    void* unused = nullptr;
    // Passing an outer object asks for aggregation, which this factory refuses.
    EXPECT_EQ(factory->CreateInstance(document, IID_IHTMLDocument2, &unused),
              CLASS_E_NOAGGREGATION);
    document->Release();

    GUID other = CLSID_HTMLDocument;
    // Flipping one bit of Data1 gives a class id that is not registered.
    other.Data1 ^= 1;
    // Preset to a non-null value to show that a failed lookup clears the out pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoGetClassObject(other, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &none),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(none, nullptr);
    // Registering under the new id makes lookups succeed; registering nullptr takes the entry out
    // again.
    platform::RegisterClassFactory(other, factory);
    EXPECT_EQ(CoGetClassObject(other, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &none),
              S_OK);
    // The lookup handed out a reference, which must be released here.
    static_cast<IClassFactory*>(none)->Release();
    platform::RegisterClassFactory(other, nullptr);
    EXPECT_EQ(CoGetClassObject(other, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &none),
              REGDB_E_CLASSNOTREG);
    factory->Release();
}

TEST(Com, MonikerResolvesAgainstItsContext)
{
    IMoniker* base = nullptr;
    // A null base makes the address absolute. The relative c.html then replaces the last path
    // segment of the base.
    ASSERT_EQ(CreateURLMoniker(nullptr, u"http://h.test/a/b.html", &base), S_OK);
    IMoniker* page = nullptr;
    ASSERT_EQ(CreateURLMoniker(base, u"c.html", &page), S_OK);
    EXPECT_EQ(std::u16string(page->DisplayName()), u"http://h.test/a/c.html");
    page->Release();
    base->Release();
    IBindCtx* context = nullptr;
    // The bind context is only created and released.
    ASSERT_EQ(CreateBindCtx(0, &context), S_OK);
    context->Release();
}

} // namespace
