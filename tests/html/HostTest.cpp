// The document host: its page cycle, its COM faces and its diagnostics.
#include "HtmlTestSupport.h"
#include "html/BstrUtil.h"
#include "platform/files/Files.h"
#include "platform/kernel/Threads.h"
#include "platform/mshtml/HtmlEngine.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

// A small page with a title, a div a and two divs that share the id s.
const std::string kPage = "<html><head><title>t</title></head><body><div id=a>x</div>"
                          "<div id=s>1</div><div id=s>2</div></body></html>";

// A document that only answers readyState, with a value the test sets.
class ReadyStateDocument : public IHTMLDocument2 {
public:
    // The readyState value that Invoke returns, as VT_I4, whatever DISPID is asked for.
    LONG state = 0;
    // When this is set to a failure, Invoke returns it and leaves the result untouched.
    HRESULT answer = S_OK;
    // Starts at 1 for the reference the test hands over by assigning m_document directly. Release
    // never deletes, since the object lives on the stack, so the count shows how many references
    // the host dropped.
    int refs = 1;
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        if (FAILED(answer))
            return answer;
        result->vt = VT_I4;
        result->lVal = state;
        return S_OK;
    }
    HRESULT get_all(IHTMLElementCollection**) override { return E_NOTIMPL; }
    HRESULT get_body(IHTMLElement**) override { return E_NOTIMPL; }
    HRESULT get_title(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_parentWindow(IHTMLWindow2**) override { return E_NOTIMPL; }
    HRESULT get_readyState(BSTR*) override { return E_NOTIMPL; }
};

// Drains this thread's whole message queue and reports whether a WM_DOCUMENT_READY was among the
// messages. Because it empties the queue, it is also called to start a test with nothing queued.
bool ReadyMessageQueued()
{
    MSG msg;
    bool found = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_DOCUMENT_READY)
            found = true;
    }
    return found;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host = TestHost::Make(); }
    // Every test must give back every reference it took, leaving the count of 1 from Make for the
    // final Release.
    void TearDown() override
    {
        host->ReleaseDocument();
        EXPECT_EQ(host->m_refCount, 1);
        host->Release();
    }
    TestHost* host = nullptr;
};

TEST_F(HostTest, AddressOf259CharactersLoadsAnd260DoesNot)
{
    LoopbackServer server;
    // base is the server address with the path "/", so Url(path) is one character shorter than
    // base plus path.
    std::string base = server.Url("/");
    // Built by append: g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug
    // 105651) on "/" + std::string(...) here.
    std::string path259 = "/", path260 = "/";
    path259.append(259 - base.size(), 'a');
    path260.append(260 - base.size(), 'a');
    server.Serve(path259, kPage);
    server.Serve(path260, kPage);
    std::string url259 = server.Url(path259), url260 = server.Url(path260);
    ASSERT_EQ(url259.size(), 259u);
    ASSERT_EQ(url260.size(), 260u);

    EXPECT_TRUE(SUCCEEDED(host->Load(url259)));
    EXPECT_EQ(host->processed, 1);
    EXPECT_TRUE(host->DocumentProcessed());
    host->ReleaseDocument();

    // At 260 characters, Load fails with E_FAIL before any request is made: the server never sees
    // the path, and ProcessDocument is not called again.
    EXPECT_EQ(host->Load(url260), E_FAIL);
    EXPECT_EQ(host->processed, 1);
    EXPECT_FALSE(host->DocumentProcessed());
    EXPECT_EQ(server.RequestCount(path260), 0);
}

TEST_F(HostTest, SchemeChoosesTheLoader)
{
    DebugCapture capture;
    // mailto, news, socks and schemes nobody knows: no load at all (an
    // unknown scheme is no local path either).
    for (const char* url : {"mailto:someone@example.test", "news:comp.lang.c++",
                            "socks://127.0.0.1:1080/", "x-skarrow:/etc/passwd"}) {
        // The capture is cleared for each address, so a "Loading " trace could only come from this
        // attempt.
        capture.Clear();
        EXPECT_EQ(host->Load(url), E_FAIL) << url;
        EXPECT_FALSE(capture.Contains("Loading ")) << url;
        host->ReleaseDocument();
    }
    // No scheme: a local path, through IPersistFile.
    EXPECT_EQ(host->Load(FixturePath("thread-page.html")), S_OK);
    // A path with no scheme is recorded as scheme -1.
    EXPECT_EQ(host->m_urlScheme, -1);
    EXPECT_EQ(host->processed, 1);
    host->ReleaseDocument();
    // A scheme the engine does not fetch fails at once, without the loop.
    EXPECT_TRUE(FAILED(host->Load("ftp://127.0.0.1:1/x")));
    // The ftp address is still classified, as 1, but it fails without reaching ProcessDocument, so
    // the count stays at 1.
    EXPECT_EQ(host->m_urlScheme, 1);
    EXPECT_EQ(host->processed, 1);
}

TEST_F(HostTest, FirstLoadIsReadFromTheRequest)
{
    IClassFactory* factory = EngineFactory();
    // The third field of the request is the first-load flag as text; "1" and "0" must read back as
    // 1 and 0.
    for (auto [text, value] : {std::pair{"1", 1}, std::pair{"0", 0}}) {
        HtmlLoadRequest request{factory, "mailto:x@example.test", text};
        // CreateDocument alone succeeds for a mailto address that Load refuses. It records the
        // scheme as 7 and connects the property-notify sink and the window-event sink.
        ASSERT_EQ(host->CreateDocument(request), S_OK);
        EXPECT_EQ(host->m_firstLoad, value);
        EXPECT_EQ(host->m_urlScheme, 7);
        EXPECT_EQ(host->m_notifyAdviseResult, S_OK);
        EXPECT_NE(host->m_notifyCookie, 0u);
        EXPECT_NE(host->m_windowSink, nullptr);
        host->ReleaseDocument();
    }
    factory->Release();
}

TEST_F(HostTest, ReadyStateNamesAndOnlyCompletePosts)
{
    // Drains anything left in the queue by earlier tests.
    ReadyMessageQueued(); // start empty
    ReadyStateDocument document;
    // The pointer is assigned without AddRef; the document's refs field already counts this
    // reference.
    host->m_document = &document;
    DebugCapture capture;
    struct Case {
        LONG state;
        const char* name;
        bool posts;
    } cases[] = {{0, "Uninitialized", false}, {1, "Loading", false}, {2, "Loaded", false},
                 {3, "Interactive", false},   {4, "Complete", true}, {7, "Unkown State", false}};
    for (const auto& c : cases) {
        capture.Clear();
        document.state = c.state;
        // OnChanged reads readyState through Invoke on m_document, stores it and traces its name.
        EXPECT_EQ(host->OnChanged(DISPID_READYSTATE), S_OK);
        EXPECT_EQ(host->m_readyState, c.state);
        EXPECT_EQ(capture.Text(), std::string("OnChanged: readyState = ") + c.name + "\n");
        EXPECT_EQ(ReadyMessageQueued(), c.posts) << c.state;
    }
    capture.Clear();
    document.answer = E_FAIL;
    // When the document refuses readyState, OnChanged still returns S_OK and traces the failure.
    EXPECT_EQ(host->OnChanged(DISPID_READYSTATE), S_OK);
    EXPECT_EQ(host->m_readyState, 7);
    EXPECT_EQ(capture.Text(), "Unable to obtain readyState value\n");
    capture.Clear();
    // DISPIDs other than readyState are only traced, as numbers.
    EXPECT_EQ(host->OnChanged(-600), S_OK);
    EXPECT_EQ(host->OnRequestEdit(-525), S_OK);
    EXPECT_EQ(capture.Text(), "OnChanged: -600\nOnRequestEdit: -525\n");
    host->ReleaseDocument();
    EXPECT_EQ(host->m_document, nullptr);
    // ReleaseDocument dropped exactly one reference and cleared m_document.
    EXPECT_EQ(document.refs, 0);
}

TEST_F(HostTest, TwoReadyMessagesCallProcessDocumentTwice)
{
    // Quits only on the second call; with the default behaviour, the loop would end after the
    // first.
    host->onProcess = [](TestHost& h) {
        if (h.processed == 2)
            PostQuitMessage(0);
    };
    // A ready message already queued before Load is handled by the loop as well as the one posted
    // when the page completes, so ProcessDocument runs twice.
    PostThreadMessageA(GetCurrentThreadId(), WM_DOCUMENT_READY, 0, 0);
    EXPECT_EQ(host->Load(FixturePath("thread-page.html")), S_OK);
    EXPECT_EQ(host->processed, 2);
}

TEST_F(HostTest, ReadyMessageWithWindowIsDispatched)
{
    // A window of the platform's message layer whose WndProc counts the ready messages delivered
    // to it.
    struct Window : HWND__ {
        int seen = 0;
        LRESULT WndProc(UINT message, WPARAM, LPARAM) override
        {
            if (message == WM_DOCUMENT_READY)
                ++seen;
            return 0;
        }
    } window;
    // The owner thread decides which queue PostMessageA uses; here it is the queue that Load's
    // loop reads.
    window.ownerThread = GetCurrentThreadId();
    PostMessageA(&window, WM_DOCUMENT_READY, 0, 0);
    // The ready message addressed to the window is dispatched to it and does not call
    // ProcessDocument; only the page's own ready message does.
    EXPECT_EQ(host->Load(FixturePath("thread-page.html")), S_OK);
    EXPECT_EQ(window.seen, 1);
    EXPECT_EQ(host->processed, 1);
}

TEST_F(HostTest, AmbientProperties)
{
    DebugCapture capture;
    VARIANT v;
    VariantInit(&v);
    // A null result pointer is refused with E_POINTER before anything is traced.
    EXPECT_EQ(host->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr,
                           nullptr, nullptr, nullptr),
              E_POINTER);
    EXPECT_EQ(capture.Text(), "");

    // Unknown DISPIDs are traced by number and known ones by name; only download control and user
    // mode are answered.
    struct Case {
        DISPID id;
        HRESULT hr;
        const char* trace;
    } cases[] = {
        {-9999, DISP_E_MEMBERNOTFOUND, "MSHTML requesting DISPID '-9999'\n"},
        {DISPID_AMBIENT_USERAGENT, DISP_E_MEMBERNOTFOUND,
         "MSHTML requesting 'DISPID_AMBIENT_USERAGENT'\n"},
        {DISPID_AMBIENT_TOPTOBOTTOM, DISP_E_MEMBERNOTFOUND,
         "MSHTML requesting 'DISPID_AMBIENT_TOPTOBOTTOM'\n"},
        {DISPID_AMBIENT_DLCONTROL, S_OK, "MSHTML requesting 'DISPID_AMBIENT_DLCONTROL'\n"},
        {DISPID_AMBIENT_USERMODE, S_OK, "MSHTML requesting 'DISPID_AMBIENT_USERMODE'\n"},
    };
    for (const auto& c : cases) {
        capture.Clear();
        VariantInit(&v);
        EXPECT_EQ(
            host->Invoke(c.id, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &v, nullptr, nullptr),
            c.hr);
        EXPECT_EQ(capture.Text(), c.trace);
        if (c.id == DISPID_AMBIENT_DLCONTROL) {
            EXPECT_EQ(v.vt, VT_I4);
            EXPECT_EQ(v.lVal, 0xF80);
        } else if (c.id == DISPID_AMBIENT_USERMODE) {
            EXPECT_EQ(v.vt, VT_BOOL);
            // The host reports that it is not in user mode.
            EXPECT_EQ(v.boolVal, VARIANT_FALSE);
        }
    }
    // The engine asks for both while the document is created.
    capture.Clear();
    IClassFactory* factory = EngineFactory();
    HtmlLoadRequest request{factory, "mailto:x@example.test", "1"};
    ASSERT_EQ(host->CreateDocument(request), S_OK);
    factory->Release();
    std::string text = capture.Text();
    std::size_t userMode = text.find("MSHTML requesting 'DISPID_AMBIENT_USERMODE'");
    std::size_t download = text.find("MSHTML requesting 'DISPID_AMBIENT_DLCONTROL'");
    EXPECT_NE(userMode, std::string::npos);
    EXPECT_NE(download, std::string::npos);
    // User mode is asked for before download control, and the engine's user agent also appears in
    // the trace.
    EXPECT_LT(userMode, download);
    EXPECT_NE(text.find(platform::kHtmlEngineUserAgent), std::string::npos);
}

TEST_F(HostTest, QueryInterfaceFacesAndRefusal)
{
    DebugCapture capture;
    // out starts as a non-null marker, so the test can see QueryInterface clear it on refusal.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(host->QueryInterface(IID_IOleInPlaceSite, &out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    // A refused interface is traced with its IID in registry form.
    EXPECT_EQ(capture.Text(), "CHtmlParse QI: {00000119-0000-0000-C000-000000000046}\n");

    // IUnknown resolves to the IPropertyNotifySink face. Each successful query adds one reference,
    // which is traced, and the test releases it again.
    struct Case {
        const IID* iid;
        void* face;
    } cases[] = {{&IID_IUnknown, static_cast<IPropertyNotifySink*>(host)},
                 {&IID_IPropertyNotifySink, static_cast<IPropertyNotifySink*>(host)},
                 {&IID_IOleClientSite, static_cast<IOleClientSite*>(host)},
                 {&IID_IDispatch, static_cast<IDispatch*>(host)}};
    for (const auto& c : cases) {
        capture.Clear();
        ASSERT_EQ(host->QueryInterface(*c.iid, &out), S_OK);
        EXPECT_EQ(out, c.face);
        EXPECT_EQ(host->m_refCount, 2);
        EXPECT_EQ(capture.Text(), "CHtmlParse refcount increased to 2\n");
        static_cast<IUnknown*>(out)->Release();
        EXPECT_EQ(host->m_refCount, 1);
    }
    // The client-site face forwards to the same count.
    IOleClientSite* site = host;
    site->AddRef();
    EXPECT_EQ(host->m_refCount, 2);
    site->Release();
}

TEST_F(HostTest, ClientSiteMethodsAreNotImplemented)
{
    DebugCapture capture;
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    // Each client-site method answers E_NOTIMPL and traces only its own name, in call order;
    // GetMoniker leaves its out parameter alone.
    EXPECT_EQ(host->SaveObject(), E_NOTIMPL);
    EXPECT_EQ(host->GetMoniker(0, 0, &moniker), E_NOTIMPL);
    EXPECT_EQ(moniker, reinterpret_cast<IMoniker*>(1)); // not touched
    EXPECT_EQ(host->GetContainer(nullptr), E_NOTIMPL);
    EXPECT_EQ(host->ShowObject(), E_NOTIMPL);
    EXPECT_EQ(host->OnShowWindow(TRUE), E_NOTIMPL);
    EXPECT_EQ(host->RequestNewObjectLayout(), E_NOTIMPL);
    EXPECT_EQ(host->GetTypeInfoCount(nullptr), E_NOTIMPL);
    EXPECT_EQ(capture.Text(), "SaveObject\nGetMoniker\nGetContainer\nShowObject\nOnShowWindow\n"
                              "RequestNewObjectLayout\nGetTypeInfoCount\n");
}

TEST_F(HostTest, SecondReleaseDocumentReleasesNothing)
{
    ASSERT_EQ(host->Load(FixturePath("thread-page.html")), S_OK);
    // Live objects are counted while the loaded document is still held.
    long before = platform::HtmlEngineLiveObjects();
    EXPECT_EQ(host->ReleaseDocument(), S_OK);
    long after = platform::HtmlEngineLiveObjects();
    // The first ReleaseDocument frees engine objects and clears the document, the window sink, the
    // connection point and the cookie.
    EXPECT_LT(after, before);
    EXPECT_EQ(host->m_document, nullptr);
    EXPECT_EQ(host->m_windowSink, nullptr);
    EXPECT_EQ(host->m_notifyPoint, nullptr);
    EXPECT_EQ(host->m_notifyCookie, 0u);
    // A second call finds nothing to release and returns S_OK without changing the count.
    EXPECT_EQ(host->ReleaseDocument(), S_OK);
    EXPECT_EQ(platform::HtmlEngineLiveObjects(), after);
    // What the page left stays for the caller to read.
    EXPECT_EQ(host->m_readyState, READYSTATE_COMPLETE);
    EXPECT_EQ(host->m_urlScheme, -1);
}

TEST_F(HostTest, BaseProcessDocumentWalksAndEndsThePage)
{
    // Base version: a line per element, images with their address.
    class Plain : public CHtmlParse {};
    // Plain overrides nothing, so the base ProcessDocument runs. The host is created with new and
    // ended with Release, like the other hosts.
    CHtmlParse* plain = new Plain;
    DebugCapture capture;
    IClassFactory* factory = EngineFactory();
    std::string path = FixturePath("thread-page.html");
    HtmlLoadRequest request{factory, path.c_str(), "1"};
    ASSERT_EQ(plain->CreateDocument(request), S_OK);
    // Called right after CreateDocument, before Run has let the engine complete the page, the base
    // ProcessDocument refuses with E_UNEXPECTED and traces why.
    EXPECT_EQ(plain->ProcessDocument(), E_UNEXPECTED); // not complete yet
    EXPECT_TRUE(capture.Contains("Shouldn't get here 'til MSHTML changes readyState"));
    EXPECT_EQ(plain->Run(), S_OK);
    EXPECT_TRUE(plain->DocumentProcessed());
    // The walk prints one tag name per line in document order; images also print their address,
    // which for this local load has the file: scheme.
    EXPECT_TRUE(capture.Contains("\nHTML\nHEAD\n"));
    EXPECT_TRUE(capture.Contains("IMG - file:///photo/mill.jpg\n"));
    EXPECT_TRUE(capture.Contains("HTMLWindowEvents2::onload fired\n"));
    EXPECT_TRUE(capture.Contains("Loading " + path + "...\n"));
    plain->ReleaseDocument();
    // After the release there is no document, so ProcessDocument refuses again.
    EXPECT_EQ(plain->ProcessDocument(), E_UNEXPECTED);
    factory->Release();
    plain->Release();
}

TEST_F(HostTest, RunsOnTheCrawlThread)
{
    struct Job {
        DWORD thread = 0;
        DWORD processThread = 0;
        HRESULT hr = E_FAIL;
    } job;
    // The lambda has no captures, so it converts to the thread-start function. The Job on this
    // stack is shared through the parameter and is read only after the wait shows the thread has
    // ended.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* param) -> DWORD {
            auto* j = static_cast<Job*>(param);
            j->thread = GetCurrentThreadId();
            // The worker thread makes its own host; the fixture's host stays on the main thread.
            TestHost* h = TestHost::Make();
            j->hr = h->Load(FixturePath("thread-page.html"));
            j->processThread = h->processThread;
            h->ReleaseDocument();
            h->Release();
            return 0;
        },
        &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(job.hr, S_OK);
    EXPECT_NE(job.thread, GetCurrentThreadId());
    // ProcessDocument ran on the thread that called Load, not on the test's thread.
    EXPECT_EQ(job.processThread, job.thread);
}

TEST_F(HostTest, RunGivesUpWhenNothingArrives)
{
    // This onProcess never posts the quit, so Run can only end through its idle limit.
    host->onProcess = [](TestHost&) {}; // never ends the page
    host->SetRunIdleLimit(300);
    // The page is processed once; Run then waits with nothing arriving and returns E_RUN_TIMEOUT.
    EXPECT_EQ(host->Load(FixturePath("thread-page.html")), CHtmlParse::E_RUN_TIMEOUT);
    EXPECT_EQ(host->processed, 1);
}

TEST(HostLifetime, LastReleaseDestroysTheDerivedObjectWhole)
{
    // Static so that the local Member class can reach it. It records whether the member of Derived
    // was destroyed.
    static bool memberGone = false;
    struct Member {
        ~Member() { memberGone = true; }
    };
    class Derived : public CHtmlParse {
        Member m_member;
    };
    DebugCapture capture;
    // The object is deleted through a CHtmlParse pointer, so the member's destructor runs only if
    // the final Release destroys the whole Derived.
    CHtmlParse* p = new Derived;
    p->AddRef();
    // new starts the count at 1 and AddRef makes it 2, so the first Release returns 1 and keeps
    // the object.
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_FALSE(memberGone);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_TRUE(memberGone);
    EXPECT_EQ(capture.Text(), "CHtmlParse refcount increased to 2\n"
                              "CHtmlParse refcount reduced to 1\n"
                              "Deleting CHtmlParse\n");
}

TEST(BstrUtil, CompareAndNumbers)
{
    platform::CBstr table(SysAllocString(u"TABLE"));
    platform::CBstr chinese(platform::BstrFromAnsi("共 3 页"));
    // A null BSTR compares as less (-1), even against an empty string.
    EXPECT_EQ(BstrCompare(nullptr, "TABLE"), -1);
    EXPECT_EQ(BstrCompare(nullptr, ""), -1);
    EXPECT_EQ(BstrCompare(table, "TABLE"), 0);
    // The comparison is exact: case and a trailing space both make it differ.
    EXPECT_NE(BstrCompare(table, "table"), 0);
    EXPECT_NE(BstrCompare(table, "TABLE "), 0);
    EXPECT_EQ(BstrCompare(chinese, "共 3 页"), 0);

    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {{u"12abc", 12}, {u"  42", 42}, {u"-7", -7}, {u"abc", 0}, {u"", 0}};
    for (const auto& c : cases) {
        platform::CBstr b(SysAllocString(c.text));
        EXPECT_EQ(BstrToInt(b), c.value);
    }
    EXPECT_EQ(BstrToInt(nullptr), 0);
    EXPECT_EQ(BstrToCString(nullptr), "");
    EXPECT_EQ(BstrToCString(chinese), "共 3 页");

    DebugCapture capture;
    DebugPrintBstr(chinese);
    // A null BSTR prints an empty line.
    DebugPrintBstr(nullptr);
    std::u16string longText(3000, u'中');
    platform::CBstr big(platform::BstrFromWide(longText));
    DebugPrintBstr(big);
    std::string text = capture.Text();
    EXPECT_EQ(text.substr(0, std::string("共 3 页\n\n").size()), "共 3 页\n\n");
    // The 3000-character string is cut to 2046 bytes plus the newline. Each of these characters
    // takes three bytes in UTF-8 and 2046 is a multiple of three, so the cut falls between
    // characters.
    EXPECT_EQ(text.size(), std::string("共 3 页\n\n").size() + 2046 + 1); // whole characters only
}

} // namespace
