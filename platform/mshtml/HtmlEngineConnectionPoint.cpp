/*
 * Keeps one connection point's sinks as cookie and interface pairs, using the owner's reference
 * count in place of its own. Advise stores the interface the sink returns for queryIid. Sinks
 * hands out referenced copies for firing events, and Unadvise or UnadviseAll release what Advise
 * took.
 */
#include "platform/mshtml/HtmlEngineConnectionPoint.h"

HtmlEngineConnectionPoint::HtmlEngineConnectionPoint(IUnknown* owner, const IID& iid,
                                                     const IID& queryIid)
    : m_owner(owner), m_iid(iid), m_queryIid(queryIid)
{
}

HtmlEngineConnectionPoint::~HtmlEngineConnectionPoint()
{
    UnadviseAll();
}

HRESULT HtmlEngineConnectionPoint::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint)
        return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineConnectionPoint::AddRef()
{
    return m_owner->AddRef();
}

ULONG HtmlEngineConnectionPoint::Release()
{
    return m_owner->Release();
}

HRESULT HtmlEngineConnectionPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    if (cookie == nullptr)
        return E_POINTER;
    *cookie = 0;
    if (sink == nullptr)
        return E_POINTER;
    void* face = nullptr;
    // The reference QueryInterface adds is the one the list keeps and Unadvise releases.
    if (FAILED(sink->QueryInterface(m_queryIid, &face)) || face == nullptr)
        return CONNECT_E_CANNOTCONNECT;
    // Cookies count up from 1, so 0, which a failed Advise writes, never names a sink.
    DWORD id = m_nextCookie++;
    m_sinks.emplace_back(id, static_cast<IUnknown*>(face));
    *cookie = id;
    return S_OK;
}

HRESULT HtmlEngineConnectionPoint::Unadvise(DWORD cookie)
{
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            IUnknown* sink = it->second;
            m_sinks.erase(it);
            sink->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

std::vector<IUnknown*> HtmlEngineConnectionPoint::Sinks() const
{
    std::vector<IUnknown*> out;
    for (const auto& [id, sink] : m_sinks) {
        // Each copy is referenced, so a sink that unadvises while being called is not freed under
        // its caller.
        sink->AddRef();
        out.push_back(sink);
    }
    return out;
}

void HtmlEngineConnectionPoint::UnadviseAll()
{
    // The list is emptied before any Release, so a release that calls back into Unadvise finds
    // nothing to release twice.
    auto sinks = std::move(m_sinks);
    m_sinks.clear();
    for (auto& [id, sink] : sinks)
        sink->Release();
}
