// A list of elements (document.all, children, or the several elements that
// share an id or name), as IHTMLElementCollection.
#pragma once

#include "platform/dom/DomTree.h"
#include "platform/mshtml/Mshtml.h"

#include <atomic>
#include <memory>
#include <vector>

class HtmlEngineCollection : public IHTMLElementCollection {
public:
    HtmlEngineCollection(std::shared_ptr<DomTree> tree, std::vector<DomNode*> elements);
    HtmlEngineCollection(const HtmlEngineCollection&) = delete;
    HtmlEngineCollection& operator=(const HtmlEngineCollection&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    HRESULT get_length(LONG* length) override;
    // By position: the element, E_INVALIDARG out of range. By id or name: S_OK
    // with null when nothing matches, the element when one does, a collection
    // when several do (or, with a numeric index, the index-th of them).
    HRESULT item(VARIANT name, VARIANT index, IDispatch** out) override;

private:
    ~HtmlEngineCollection() override;

    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<DomTree> m_tree;
    std::vector<DomNode*> m_elements;
};
