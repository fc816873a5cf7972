// An element of an engine document, as IHTMLElement (and IHTMLImgElement for
// <img>). Holds the page's tree, so it stays valid after the document goes.
// Each call to get an element makes a new wrapper with one reference.
#pragma once

#include "platform/dom/DomTree.h"
#include "platform/mshtml/Mshtml.h"

#include <atomic>
#include <memory>

class HtmlEngineElement : public IHTMLElement, public IHTMLImgElement {
public:
    HtmlEngineElement(std::shared_ptr<DomTree> tree, DomNode* node);
    HtmlEngineElement(const HtmlEngineElement&) = delete;
    HtmlEngineElement& operator=(const HtmlEngineElement&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    // DISPID_ENGINE_SAVEDHTML, a property get (VT_BSTR); nothing else.
    HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

    HRESULT get_tagName(BSTR* out) override;
    HRESULT get_className(BSTR* out) override;
    HRESULT get_id(BSTR* out) override;
    HRESULT get_innerText(BSTR* out) override;
    HRESULT get_innerHTML(BSTR* out) override;
    HRESULT get_outerHTML(BSTR* out) override;
    HRESULT getAttribute(BSTR name, LONG flags, VARIANT* out) override;
    HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) override;
    HRESULT get_children(IDispatch** out) override;
    HRESULT get_parentElement(IHTMLElement** out) override;
    HRESULT get_src(BSTR* out) override;

    // A new wrapper of node as IDispatch (one reference).
    static IDispatch* Create(const std::shared_ptr<DomTree>& tree, DomNode* node);

private:
    ~HtmlEngineElement() override;
    HRESULT ReturnText(const std::u16string& text, BSTR* out);

    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<DomTree> m_tree;
    DomNode* m_node;
};
