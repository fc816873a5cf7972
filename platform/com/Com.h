// The COM basics the system's code uses: GUIDs, IUnknown, IDispatch,
// VARIANT, class factories, connection points, monikers and persistence.
// Interfaces are abstract classes with the platform's method names; only the
// methods the system calls are declared.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/text/Bstr.h"

#include <cstring>

// Holds 16 bytes: three integer fields and eight loose bytes. StringFromGUID2 prints Data1 to
// Data3 as numbers and Data4 byte by byte.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    // Compares the raw bytes of the whole struct, with no field-by-field comparison.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}
// The same test as operator==, under the platform's name.
inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a == b;
}
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

// Writes the braced text form ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, 38
// characters and a NUL) into `out`; returns the characters written with the
// NUL, 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int size);

inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Constant interface ids, usable in constant expressions and compared whole with operator==.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleClientSite = {
    0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleInPlaceSite = {
    0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleControl = {
    0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPropertyNotifySink = {
    0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IPersistMoniker = {
    0x79EAC9C9, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

// The reference-counted root of every interface here: an object is given back through Release,
// never deleted by its holder.
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Because the destructor is protected, `delete` through an interface pointer does not compile.
    virtual ~IUnknown() = default;
};

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
// True is -1 (all bits set), not 1, so a boolVal must be compared with these constants rather than
// with 1.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
// `vt` selects the live union member. VariantClear and VariantCopy treat only VT_BSTR, VT_DISPATCH
// and VT_UNKNOWN as owning something.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;

class IDispatch;

// A tagged union. Call VariantInit before the first VariantClear or VariantCopy, because both read
// `vt` first.
struct VARIANT {
    VARTYPE vt;
    union {
        LONG lVal;
        INT intVal;
        UINT uintVal;
        std::int16_t iVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
    };
};
// Zeroes the union and sets VT_EMPTY without freeing anything, so calling it on a VARIANT that
// holds a BSTR or interface leaks that value.
void VariantInit(VARIANT* v);
// Frees a BSTR, releases an interface; leaves VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Gives `dst` its own BSTR copy or its own reference after clearing its old value. Copying a
// VARIANT onto itself does nothing.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);

// `rgvarg` holds `cArgs` values and `rgdispidNamedArgs` holds `cNamedArgs` ids.
struct DISPPARAMS {
    VARIANT* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};
// Each flag is a separate bit, so they can be OR-ed together in Invoke's `flags`.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

class ITypeInfo;

// Late binding: GetIDsOfNames turns member names into DISPIDs, and Invoke then calls a member by
// DISPID with these flags.
class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
};

// CoGetClassObject hands out objects of this kind, and CreateInstance makes the actual object.
class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

class IConnectionPoint : public IUnknown {
public:
    // The cookie that Advise returns is the only handle that Unadvise accepts.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) = 0;
};

class IPropertyNotifySink : public IUnknown {
public:
    // Receives the DISPID of the property that changed or is about to be edited.
    virtual HRESULT OnChanged(DISPID id) = 0;
    virtual HRESULT OnRequestEdit(DISPID id) = 0;
};

class IMoniker : public IUnknown {
public:
    // The address the moniker names (UTF-16). Ours, not the platform's.
    virtual const WCHAR* DisplayName() const = 0;
};
// Declares nothing beyond IUnknown; it is only passed through to Load.
class IBindCtx : public IUnknown {};

class IOleContainer;
class IOleClientSite : public IUnknown {
public:
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** out) = 0;
    virtual HRESULT GetContainer(IOleContainer** out) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(BOOL show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;
};

class IOleObject : public IUnknown {
public:
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
};

class IOleControl : public IUnknown {
public:
    virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
};

class IPersistMoniker : public IUnknown {
public:
    // Loads the object from the address that the moniker names.
    virtual HRESULT Load(BOOL fullyAvailable, IMoniker* moniker, IBindCtx* context, DWORD mode) = 0;
};

class IPersistFile : public IUnknown {
public:
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
};

// CoGetClassObject in Com.cpp accepts a context but ignores it.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Counted per thread; the argument is ignored.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Sets `*out` to null first, then looks `clsid` up in the registry. REGDB_E_CLASSNOTREG means
// nothing is registered for it.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** out);

namespace platform {
// Registers the class factory that CoGetClassObject hands out for clsid
// (the registry holds one reference). Used by the engine at start-up and by
// tests that put a fake in its place; nullptr removes the entry.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);
} // namespace platform
