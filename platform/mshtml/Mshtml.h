// The HTML document engine's interfaces as the system's code uses them.
// The engine behind CLSID_HTMLDocument is ours (gumbo parse, libcurl fetch,
// iconv decode); see HtmlEngine*.h for its internals. Texts are BSTRs
// (UTF-16); tag names come in upper case; className is the whole class
// attribute.
#pragma once

#include "platform/com/Com.h"

// The engine's URL moniker (an address, resolved against the context's
// address when one is given) and its bind context, which carries nothing.
HRESULT CreateURLMoniker(IMoniker* context, LPCWSTR url, IMoniker** out);
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** out);

inline constexpr CLSID CLSID_HTMLDocument = {
    0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
inline constexpr IID IID_IHTMLDocument2 = {
    0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLWindow2 = {
    0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
inline constexpr IID IID_IHTMLElement = {
    0x3050F1FF, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLElementCollection = {
    0x3050F21F, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IHTMLImgElement = {
    0x3050F240, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};
inline constexpr IID IID_IOmNavigator = {
    0xFECEAAA5, 0x8405, 0x11CF, {0x8B, 0xA1, 0x00, 0xAA, 0x00, 0x47, 0x6D, 0xA6}};
inline constexpr IID DIID_HTMLWindowEvents2 = {
    0x3050F625, 0x98B5, 0x11CF, {0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B}};

constexpr DISPID DISPID_READYSTATE = -525;
// Our engine's own notification, sent through IPropertyNotifySink::OnChanged
// on the loading thread when a load has failed (connection refused, unknown
// host, no progress within the engine's bound, reply status 400 or above, a
// missing file). No READYSTATE_COMPLETE follows it.
constexpr DISPID DISPID_ENGINE_LOADFAILED = 0x7FFF0101;
// Our engine's own read-only properties of the document (IDispatch::Invoke,
// DISPATCH_PROPERTYGET, VT_I4), so that a host told of a failed load can say
// why. LOADERROR: the network error code (ERROR_INTERNET_*) that ended the
// last load, 0 when it did not fail on the network (an error status, a
// missing file) or has not ended. LOADSTATUS: the HTTP status of the last
// load's final reply, 0 before one came and for files. Both are reset when a
// load starts.
constexpr DISPID DISPID_ENGINE_LOADERROR = 0x7FFF0102;
constexpr DISPID DISPID_ENGINE_LOADSTATUS = 0x7FFF0103;
// Our engine's own read-only property of an element (IDispatch::Invoke,
// DISPATCH_PROPERTYGET, VT_BSTR): its outerHTML as a saved page carries it,
// an inert document - no script, frame, plug-in, refresh or base element,
// no handler attribute, no javascript: address (DomSerializer.h).
constexpr DISPID DISPID_ENGINE_SAVEDHTML = 0x7FFF0104;
constexpr DISPID DISPID_HTMLWINDOWEVENTS2_ONLOAD = 1003;
constexpr DISPID DISPID_AMBIENT_BACKCOLOR = -701;
constexpr DISPID DISPID_AMBIENT_DISPLAYNAME = -702;
constexpr DISPID DISPID_AMBIENT_FONT = -703;
constexpr DISPID DISPID_AMBIENT_FORECOLOR = -704;
constexpr DISPID DISPID_AMBIENT_LOCALEID = -705;
constexpr DISPID DISPID_AMBIENT_MESSAGEREFLECT = -706;
constexpr DISPID DISPID_AMBIENT_SCALEUNITS = -707;
constexpr DISPID DISPID_AMBIENT_TEXTALIGN = -708;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
constexpr DISPID DISPID_AMBIENT_UIDEAD = -710;
constexpr DISPID DISPID_AMBIENT_SHOWGRABHANDLES = -711;
constexpr DISPID DISPID_AMBIENT_SHOWHATCHING = -712;
constexpr DISPID DISPID_AMBIENT_DISPLAYASDEFAULT = -713;
constexpr DISPID DISPID_AMBIENT_SUPPORTSMNEMONICS = -714;
constexpr DISPID DISPID_AMBIENT_AUTOCLIP = -715;
constexpr DISPID DISPID_AMBIENT_APPEARANCE = -716;
constexpr DISPID DISPID_AMBIENT_PALETTE = -726;
constexpr DISPID DISPID_AMBIENT_TRANSFERPRIORITY = -728;
constexpr DISPID DISPID_AMBIENT_RIGHTTOLEFT = -732;
constexpr DISPID DISPID_AMBIENT_TOPTOBOTTOM = -733;
constexpr DISPID DISPID_AMBIENT_DLCONTROL = -5512;
constexpr DISPID DISPID_AMBIENT_USERAGENT = -5513;

constexpr LONG DLCTL_DLIMAGES = 0x10;
constexpr LONG DLCTL_VIDEOS = 0x20;
constexpr LONG DLCTL_BGSOUNDS = 0x40;
constexpr LONG DLCTL_NO_SCRIPTS = 0x80;
constexpr LONG DLCTL_NO_JAVA = 0x100;
constexpr LONG DLCTL_NO_RUNACTIVEXCTLS = 0x200;
constexpr LONG DLCTL_NO_DLACTIVEXCTLS = 0x400;
constexpr LONG DLCTL_DOWNLOADONLY = 0x800;

constexpr LONG READYSTATE_UNINITIALIZED = 0;
constexpr LONG READYSTATE_LOADING = 1;
constexpr LONG READYSTATE_LOADED = 2;
constexpr LONG READYSTATE_INTERACTIVE = 3;
constexpr LONG READYSTATE_COMPLETE = 4;

class IHTMLElement;
class IHTMLWindow2;

class IHTMLElementCollection : public IDispatch {
public:
    virtual HRESULT get_length(LONG* length) = 0;
    // name: VT_UINT/VT_I4/VT_INT index, or VT_BSTR id-or-name (a collection
    // comes back when several elements match); index: VT_EMPTY, or the
    // position among several matches.
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** out) = 0;
};

class IHTMLElement : public IDispatch {
public:
    virtual HRESULT get_tagName(BSTR* out) = 0;
    virtual HRESULT get_className(BSTR* out) = 0;
    virtual HRESULT get_id(BSTR* out) = 0;
    virtual HRESULT get_innerText(BSTR* out) = 0;
    virtual HRESULT get_innerHTML(BSTR* out) = 0;
    virtual HRESULT get_outerHTML(BSTR* out) = 0;
    // flags 0: href and src resolved against the page's address.
    virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* out) = 0;
    // flags 1: case-sensitive name.
    virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
    // An IHTMLElementCollection of the direct element children.
    virtual HRESULT get_children(IDispatch** out) = 0;
    virtual HRESULT get_parentElement(IHTMLElement** out) = 0;
};

class IHTMLImgElement : public IDispatch {
public:
    virtual HRESULT get_src(BSTR* out) = 0;
};

class IOmNavigator : public IDispatch {
public:
    virtual HRESULT get_userAgent(BSTR* out) = 0;
};

class IHTMLWindow2 : public IDispatch {
public:
    virtual HRESULT get_clientInformation(IOmNavigator** out) = 0;
};

class IHTMLDocument2 : public IDispatch {
public:
    virtual HRESULT get_all(IHTMLElementCollection** out) = 0;
    virtual HRESULT get_body(IHTMLElement** out) = 0;
    virtual HRESULT get_title(BSTR* out) = 0;
    virtual HRESULT get_parentWindow(IHTMLWindow2** out) = 0;
    virtual HRESULT get_readyState(BSTR* out) = 0;
};
