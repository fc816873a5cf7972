// A connection point of an engine object (document or window). It lives
// inside its owner and shares the owner's reference count, so handing it
// out keeps the owner alive without a cycle. Advise asks the sink for the
// point's interface (IDispatch for event dispinterfaces) and holds that
// reference until Unadvise or the owner's end.
#pragma once

#include "platform/com/Com.h"

#include <vector>

class HtmlEngineConnectionPoint : public IConnectionPoint {
public:
    // owner: the object this point belongs to (not referenced: it contains
    // the point). iid: interface of the sinks; queryIid: what Advise asks the
    // sink for.
    HtmlEngineConnectionPoint(IUnknown* owner, const IID& iid, const IID& queryIid);
    HtmlEngineConnectionPoint(const HtmlEngineConnectionPoint&) = delete;
    HtmlEngineConnectionPoint& operator=(const HtmlEngineConnectionPoint&) = delete;
    ~HtmlEngineConnectionPoint() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    const IID& iid() const { return m_iid; }
    // The advised sinks, each with a reference the caller must release.
    std::vector<IUnknown*> Sinks() const;
    // Drops every sink (the owner is going away).
    void UnadviseAll();

private:
    IUnknown* m_owner;
    IID m_iid;
    IID m_queryIid;
    DWORD m_nextCookie = 1;
    std::vector<std::pair<DWORD, IUnknown*>> m_sinks;
};
