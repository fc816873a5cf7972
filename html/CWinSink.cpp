/*
 * A COM event sink that Connect attaches to a window's HTMLWindowEvents2 connection point, and
 * whose Invoke acts only on the load event. It keeps its own reference count, starting at one, and
 * deletes itself when Release brings that count to zero. The destructor unadvises with the stored
 * cookie and releases the point and the window that Connect took over.
 */
#include "CWinSink.h"

#include "platform/kernel/DebugOutput.h"
#include "platform/text/CodePage.h"

#include <cstdio>

namespace {

// Formats one integer into a 255-byte buffer; snprintf cuts a longer line short instead of writing
// past the buffer.
void Trace(const char* format, int value)
{
    char line[255];
    std::snprintf(line, sizeof line, format, value);
    OutputDebugStringA(line);
}

} // namespace

CWinSink::~CWinSink()
{
    // Normally the host has unadvised and let go of both already.
    if (m_eventPoint != nullptr) {
        // The cookie stays 0 until Advise fills it in, so 0 is taken to mean there is no
        // connection to undo.
        if (m_eventCookie != 0)
            m_eventPoint->Unadvise(m_eventCookie);
        m_eventPoint->Release();
    }
    if (m_window != nullptr)
        m_window->Release();
}

HRESULT CWinSink::Connect(IHTMLWindow2* window)
{
    // A second Connect drops the earlier window's reference first. The new pointer is stored even
    // when it is null, and the sink then holds no window.
    if (m_window != nullptr)
        m_window->Release();
    m_window = window;
    if (window == nullptr)
        return E_POINTER;
    IConnectionPointContainer* container = nullptr;
    HRESULT hr =
        window->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr))
        return hr;
    hr = container->FindConnectionPoint(DIID_HTMLWindowEvents2, &m_eventPoint);
    if (FAILED(hr)) {
        container->Release();
        return hr;
    }
    // The advise result goes to m_eventAdviseResult, while the function returns the
    // FindConnectionPoint result. A caller must read that field to know whether events will
    // arrive.
    m_eventAdviseResult = m_eventPoint->Advise(static_cast<IDispatch*>(this), &m_eventCookie);
    container->Release();
    return hr;
}

HRESULT CWinSink::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // IUnknown and IDispatch are both answered with the same pointer, so every query gets one
    // identity.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    // A GUID in braces is 38 characters plus the terminator, which fills the 39-element buffers
    // exactly.
    OLECHAR wide[39];
    char text[39] = "";
    if (StringFromGUID2(iid, wide, 39) != 0)
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, 39, nullptr, nullptr);
    OutputDebugStringA("CWinSink QI: ");
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    return E_NOTIMPL;
}

ULONG CWinSink::AddRef()
{
    ++m_refCount;
    Trace("CWinSink refcount increased to %d\n", m_refCount);
    return static_cast<ULONG>(m_refCount);
}

ULONG CWinSink::Release()
{
    --m_refCount;
    // The count starts at 1 for the creator. The Release that brings it to 0 deletes the object,
    // which is why the destructor is protected.
    if (m_refCount == 0) {
        OutputDebugStringA("Deleting CWinSink\n");
        delete this;
        return 0;
    }
    Trace("CWinSink refcount reduced to %d\n", m_refCount);
    return static_cast<ULONG>(m_refCount);
}

HRESULT CWinSink::GetTypeInfoCount(UINT*)
{
    OutputDebugStringA("GetTypeInfoCount\n");
    return E_NOTIMPL;
}

HRESULT CWinSink::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    OutputDebugStringA("GetTypeInfo\n");
    return E_NOTIMPL;
}

HRESULT CWinSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    OutputDebugStringA("GetIDsOfNames\n");
    return E_NOTIMPL;
}

HRESULT CWinSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                         UINT*)
{
    if (result == nullptr)
        return E_POINTER;
    // Every dispatch id except onload gets DISP_E_MEMBERNOTFOUND, and a null result pointer is
    // refused before that check.
    if (id != DISPID_HTMLWINDOWEVENTS2_ONLOAD)
        return DISP_E_MEMBERNOTFOUND;
    // A trace line like the others: standard output carries status lines only.
    OutputDebugStringA("HTMLWindowEvents2::onload fired\n");
    return S_OK;
}
