/*
 * Wraps three element reads behind HRESULTs: the direct children collection with its length, one
 * collection item as IHTMLElement, and an element's saved-page markup read through
 * IDispatch::Invoke. Out parameters are cleared first and filled only at the end, after every step
 * has succeeded; interfaces are handed over with Detach. A call that reports success yet yields a
 * null interface becomes E_NOINTERFACE.
 */
#include "parse/DomRead.h"

#include "platform/com/ComRef.h"

// out and count must be valid pointers: they are written before element is checked.
HRESULT GetChildren(IHTMLElement* element, IHTMLElementCollection** out, LONG* count)
{
    *out = nullptr;
    *count = 0;
    if (element == nullptr)
        return E_POINTER;
    ComRef<IDispatch> disp;
    HRESULT hr = element->get_children(disp.Out());
    if (FAILED(hr))
        return hr;
    if (!disp)
        return E_NOINTERFACE;
    ComRef<IHTMLElementCollection> items;
    hr = disp->QueryInterface(IID_IHTMLElementCollection, items.OutVoid());
    if (FAILED(hr))
        return hr;
    if (!items)
        return E_NOINTERFACE;
    LONG n = 0;
    hr = items->get_length(&n);
    if (FAILED(hr))
        return hr;
    *count = n;
    *out = items.Detach();
    return hr;
}

HRESULT ItemAt(IHTMLElementCollection* items, LONG index, IHTMLElement** out)
{
    *out = nullptr;
    if (items == nullptr)
        return E_POINTER;
    VARIANT name;
    VariantInit(&name);
    // A numeric VT_UINT index and an empty second VARIANT make item select by position, not by
    // name or id.
    name.vt = VT_UINT;
    name.uintVal = static_cast<UINT>(index);
    VARIANT second;
    VariantInit(&second);
    ComRef<IDispatch> disp;
    HRESULT hr = items->item(name, second, disp.Out());
    if (FAILED(hr))
        return hr;
    if (!disp)
        return E_NOINTERFACE;
    ComRef<IHTMLElement> element;
    hr = disp->QueryInterface(IID_IHTMLElement, element.OutVoid());
    if (FAILED(hr))
        return hr;
    if (!element)
        return E_NOINTERFACE;
    *out = element.Detach();
    return hr;
}

HRESULT GetSavedHtml(IHTMLElement* element, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (element == nullptr)
        return E_INVALIDARG;
    // The property is read by DISPID with no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = element->Invoke(DISPID_ENGINE_SAVEDHTML, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                                       DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    // Any other variant type is freed and reported as E_UNEXPECTED.
    if (value.vt != VT_BSTR) {
        VariantClear(&value);
        return E_UNEXPECTED;
    }
    *out = value.bstrVal; // handed over with the variant's ownership
    return S_OK;
}
