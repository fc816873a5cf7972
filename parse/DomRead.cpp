#include "parse/DomRead.h"

#include "platform/com/ComRef.h"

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
