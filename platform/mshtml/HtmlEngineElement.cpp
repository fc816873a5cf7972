/*
 * Wraps one DomNode of a shared DomTree as a COM element. Getters copy node data into new BSTRs,
 * taking markup from DomSerializer and text from DomTextRenderer. Attribute reads and writes first
 * map the script names className and htmlFor to class and for. Children and parent come back as
 * fresh wrappers around the same tree. Each wrapper counts itself in HtmlEngineObjectCount from
 * construction to destruction.
 */
#include "platform/mshtml/HtmlEngineElement.h"

#include "platform/dom/DomSerializer.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/mshtml/HtmlEngineCollection.h"
#include "platform/mshtml/HtmlEngineObjectCount.h"

#include <string>

namespace {

// setAttribute returns this for a VARIANT type it cannot turn into text.
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHr(0x80020005u);

// Folds only ASCII A–Z to lower case; every other character must match exactly, and strings of
// different lengths never match. For example, "ClassName" equals "classname", but "É" does not
// equal "é".
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// The property names scripts use for two attributes.
std::u16string_view AttributeName(std::u16string_view name)
{
    // Any other name is returned unchanged, in its own case. The returned view then points into
    // the caller's string, so that string must outlive it.
    if (EqualsIgnoringAsciiCase(name, u"className"))
        return u"class";
    if (EqualsIgnoringAsciiCase(name, u"htmlFor"))
        return u"for";
    return name;
}

// Widens byte by byte. It is used only on std::to_string output, which is ASCII digits and an
// optional minus sign.
std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

} // namespace

HtmlEngineElement::HtmlEngineElement(std::shared_ptr<DomTree> tree, DomNode* node)
    : m_tree(std::move(tree)), m_node(node)
{
    HtmlEngineObjectCount::Created();
}

HtmlEngineElement::~HtmlEngineElement()
{
    HtmlEngineObjectCount::Destroyed();
}

// Casts through IHTMLElement because both bases derive from IDispatch, so a direct conversion
// would be ambiguous.
IDispatch* HtmlEngineElement::Create(const std::shared_ptr<DomTree>& tree, DomNode* node)
{
    return static_cast<IHTMLElement*>(new HtmlEngineElement(tree, node));
}

HRESULT HtmlEngineElement::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // IUnknown and IDispatch both resolve to the IHTMLElement base, so identity comparisons see
    // one pointer. IHTMLImgElement is offered only while m_node->Is reports an img element.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
        *out = static_cast<IHTMLElement*>(this);
    else if (iid == IID_IHTMLImgElement && m_node->Is(u"img"))
        *out = static_cast<IHTMLImgElement*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG HtmlEngineElement::AddRef()
{
    return ++m_refs;
}

ULONG HtmlEngineElement::Release()
{
    // Uses the decremented value rather than rereading m_refs, so only the call that reaches zero
    // deletes.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT HtmlEngineElement::GetTypeInfoCount(UINT* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT HtmlEngineElement::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineElement::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT HtmlEngineElement::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                  EXCEPINFO*, UINT*)
{
    // Only a property get of DISPID_ENGINE_SAVEDHTML is served. Methods, puts and any other id get
    // DISP_E_MEMBERNOTFOUND.
    if (id != DISPID_ENGINE_SAVEDHTML || (flags & DISPATCH_PROPERTYGET) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (result == nullptr)
        return E_POINTER;
    // Initialized before serializing, so a failed call leaves result as VT_EMPTY.
    VariantInit(result);
    BSTR html = nullptr;
    const HRESULT hr = ReturnText(DomSerializer::InertOuterHtml(*m_node), &html);
    if (FAILED(hr))
        return hr;
    result->vt = VT_BSTR;
    result->bstrVal = html;
    return S_OK;
}

HRESULT HtmlEngineElement::ReturnText(const std::u16string& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = platform::BstrFromWide(text);
    // A null BSTR from the conversion is reported as E_OUTOFMEMORY.
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT HtmlEngineElement::get_tagName(BSTR* out)
{
    std::u16string name = m_node->name();
    // Only names in the HTML namespace are upper-cased, and only their ASCII letters: "div"
    // becomes "DIV". Names in other namespaces keep their case.
    if (m_node->space() == DomNode::Space::Html) {
        for (auto& c : name) {
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return ReturnText(name, out);
}

HRESULT HtmlEngineElement::get_className(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    // A missing attribute gives S_OK with a null BSTR, unlike the text getters, which go through
    // ReturnText.
    const std::u16string* value = m_node->Attribute(u"class");
    *out = value ? platform::BstrFromWide(*value) : nullptr;
    return S_OK;
}

HRESULT HtmlEngineElement::get_id(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    const std::u16string* value = m_node->Attribute(u"id");
    *out = value ? platform::BstrFromWide(*value) : nullptr;
    return S_OK;
}

HRESULT HtmlEngineElement::get_innerText(BSTR* out)
{
    return ReturnText(DomTextRenderer::InnerText(*m_node), out);
}

HRESULT HtmlEngineElement::get_innerHTML(BSTR* out)
{
    return ReturnText(DomSerializer::InnerHtml(*m_node), out);
}

HRESULT HtmlEngineElement::get_outerHTML(BSTR* out)
{
    return ReturnText(DomSerializer::OuterHtml(*m_node), out);
}

HRESULT HtmlEngineElement::getAttribute(BSTR name, LONG flags, VARIANT* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Cleared first, so every return leaves out a valid VARIANT.
    VariantInit(out);
    if (name == nullptr)
        return E_INVALIDARG;
    std::u16string_view wanted = AttributeName(platform::BstrView(name));
    const std::u16string* value = m_node->Attribute(wanted);
    // A missing attribute is VT_NULL with S_OK, not an error.
    if (value == nullptr) {
        out->vt = VT_NULL;
        return S_OK;
    }
    std::u16string text = *value;
    // href and src, in any ASCII case, are resolved through m_tree->Resolve unless bit 2 of flags
    // is set. With that bit set, a stored "a.png" comes back as "a.png".
    bool isAddress =
        EqualsIgnoringAsciiCase(wanted, u"href") || EqualsIgnoringAsciiCase(wanted, u"src");
    if (isAddress && (flags & 2) == 0)
        text = m_tree->Resolve(text);
    out->vt = VT_BSTR;
    out->bstrVal = platform::BstrFromWide(text);
    return out->bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT HtmlEngineElement::setAttribute(BSTR name, VARIANT value, LONG flags)
{
    // Null and zero-length names are rejected before the value is looked at.
    if (name == nullptr || SysStringLen(name) == 0)
        return E_INVALIDARG;
    std::u16string text;
    // Numbers become decimal text (VT_I4 -5 gives "-5"), and any nonzero VT_BOOL gives "true".
    // VT_EMPTY and VT_NULL store empty text. Any other type returns before the node is touched.
    switch (value.vt) {
    case VT_BSTR:
        text = platform::BstrView(value.bstrVal);
        break;
    case VT_I4:
        text = Ascii(std::to_string(value.lVal));
        break;
    case VT_INT:
        text = Ascii(std::to_string(value.intVal));
        break;
    case VT_UINT:
        text = Ascii(std::to_string(value.uintVal));
        break;
    case VT_I2:
        text = Ascii(std::to_string(value.iVal));
        break;
    case VT_BOOL:
        text = value.boolVal ? u"true" : u"false";
        break;
    case VT_EMPTY:
    case VT_NULL:
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // Bit 1 of flags is passed to SetAttribute as its boolean; the name goes through the same
    // className and htmlFor mapping as getAttribute.
    m_node->SetAttribute(AttributeName(platform::BstrView(name)), std::move(text),
                         (flags & 1) != 0);
    return S_OK;
}

HRESULT HtmlEngineElement::get_children(IDispatch** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Only element children are collected, in child order; text and other node kinds are skipped.
    std::vector<DomNode*> elements;
    for (const auto& child : m_node->children()) {
        if (child->IsElement())
            elements.push_back(child.get());
    }
    *out = new HtmlEngineCollection(m_tree, std::move(elements));
    return S_OK;
}

HRESULT HtmlEngineElement::get_parentElement(IHTMLElement** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // A missing parent or a non-element parent gives S_OK with out set to null.
    DomNode* parent = m_node->parent();
    if (parent != nullptr && parent->IsElement())
        *out = new HtmlEngineElement(m_tree, parent);
    return S_OK;
}

HRESULT HtmlEngineElement::get_src(BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    // Always resolves, unlike getAttribute with bit 2 set. A missing src gives S_OK with a null
    // BSTR.
    const std::u16string* value = m_node->Attribute(u"src");
    *out = value ? platform::BstrFromWide(m_tree->Resolve(*value)) : nullptr;
    return S_OK;
}
