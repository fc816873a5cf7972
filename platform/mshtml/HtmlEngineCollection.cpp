/*
 * Serves a fixed list of element nodes from a shared DOM tree as an IHTMLElementCollection. Each
 * element handed out is wrapped on demand by HtmlEngineElement::Create. The tree's shared_ptr
 * travels with every wrapper and sub-collection, so the raw node pointers stay backed by a live
 * tree. It has no type information and no dispatch members; callers use get_length and item
 * directly.
 */
#include "platform/mshtml/HtmlEngineCollection.h"

#include "platform/mshtml/HtmlEngineElement.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"

namespace {

// A VARIANT that holds a number: its value; -1 otherwise.
long long NumberOf(const VARIANT& v)
{
    // Only the four integer variant types count, and each is widened into long long.
    switch (v.vt) {
    case VT_I4:
        return v.lVal;
    case VT_INT:
        return v.intVal;
    case VT_UINT:
        return v.uintVal;
    case VT_I2:
        return v.iVal;
    default:
        return -1;
    }
}

bool IsNumber(const VARIANT& v)
{
    return v.vt == VT_I4 || v.vt == VT_INT || v.vt == VT_UINT || v.vt == VT_I2;
}

} // namespace

HtmlEngineCollection::HtmlEngineCollection(std::shared_ptr<DomTree> tree,
                                           std::vector<DomNode*> elements)
    : m_tree(std::move(tree)), m_elements(std::move(elements))
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineCollection::~HtmlEngineCollection()
{
    HtmlEngineObjectCount::Destroyed();
}

HRESULT HtmlEngineCollection::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != IID_IHTMLElementCollection)
        return E_NOINTERFACE;
    *out = static_cast<IHTMLElementCollection*>(this);
    AddRef();
    return S_OK;
}

ULONG HtmlEngineCollection::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineCollection::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineCollection::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HtmlEngineCollection::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineCollection::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineCollection::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT HtmlEngineCollection::get_length(LONG* length)
{
    if (length == nullptr)
        return E_POINTER;
    *length = static_cast<LONG>(m_elements.size());
    return S_OK;
}

HRESULT HtmlEngineCollection::item(VARIANT name, VARIANT index, IDispatch** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (IsNumber(name)) {
        // By position: with three elements, 2 gives the third, while 3 or -1 gives E_INVALIDARG.
        long long i = NumberOf(name);
        if (i < 0 || static_cast<std::size_t>(i) >= m_elements.size())
            return E_INVALIDARG;
        *out = HtmlEngineElement::Create(m_tree, m_elements[static_cast<std::size_t>(i)]);
        return S_OK;
    }
    if (name.vt != VT_BSTR)
        return E_INVALIDARG;
    std::u16string_view wanted = platform::BstrView(name.bstrVal);
    std::vector<DomNode*> matches;
    for (DomNode* e : m_elements) {
        // An empty name matches nothing, so the loop ends at once and item returns S_OK with null.
        if (wanted.empty())
            break;
        const std::u16string* id = e->Attribute(u"id");
        const std::u16string* nm = e->Attribute(u"name");
        // An element matches when either its id or its name equals the text exactly, with case
        // counting.
        if ((id != nullptr && *id == wanted) || (nm != nullptr && *nm == wanted))
            matches.push_back(e);
    }
    if (IsNumber(index)) {
        long long i = NumberOf(index);
        // With a numeric index, an index past the matches is no error: two elements named a with
        // index 5 give S_OK and null.
        if (i >= 0 && static_cast<std::size_t>(i) < matches.size())
            *out = HtmlEngineElement::Create(m_tree, matches[static_cast<std::size_t>(i)]);
        return S_OK;
    }
    if (matches.size() == 1)
        *out = HtmlEngineElement::Create(m_tree, matches.front());
    else if (matches.size() > 1)
        *out = new HtmlEngineCollection(m_tree, std::move(matches));
    return S_OK;
}
