// COM basics: GUID text, VARIANTs, per-thread initialisation and the class
// registry behind CoGetClassObject. The registry knows no class of its own:
// servers (the HTML engine) register their factories with it.
#include "platform/com/Com.h"

#include <mutex>
#include <vector>

namespace {

// Class factories by class id; each entry holds one reference.
struct ClassRegistry {
    // Every read or change of `entries` takes this lock, both in CoGetClassObject and in
    // RegisterClassFactory.
    std::mutex mutex;
    // A plain list searched front to back; there is at most one entry per class id, because
    // RegisterClassFactory removes any match before it appends.
    std::vector<std::pair<CLSID, IClassFactory*>> entries;

    // Runs when the function-local static is destroyed at program exit, and gives back the one
    // reference that each remaining entry holds.
    ~ClassRegistry()
    {
        for (auto& [clsid, factory] : entries)
            factory->Release();
    }
};

ClassRegistry& Registry()
{
    // Built on first use, with thread-safe initialisation, so registering a class before anything
    // else has run still finds a constructed registry.
    static ClassRegistry registry;
    return registry;
}

// The number of CoInitialize calls on this thread that no CoUninitialize has matched yet.
thread_local int t_comInitCount = 0;

// Writes exactly `digits` upper-case hex digits, most significant first, with no NUL. For example,
// value 0x2A with 4 digits gives "002A".
void HexDigits(std::uint32_t value, int digits, OLECHAR* out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<OLECHAR>(hex[value & 0xF]);
        value >>= 4;
    }
}

} // namespace

int StringFromGUID2(REFGUID guid, LPOLESTR out, int size)
{
    // 39 is the 38 characters of the braced form plus the NUL.
    if (out == nullptr || size < 39)
        return 0;
    OLECHAR* p = out;
    *p++ = u'{';
    HexDigits(guid.Data1, 8, p);
    p += 8;
    *p++ = u'-';
    HexDigits(guid.Data2, 4, p);
    p += 4;
    *p++ = u'-';
    HexDigits(guid.Data3, 4, p);
    p += 4;
    *p++ = u'-';
    // Prints the eight Data4 bytes as 2 + 6 with a dash after the second byte, which gives the
    // last two groups "XXXX-XXXXXXXXXXXX".
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            *p++ = u'-';
        HexDigits(guid.Data4[i], 2, p);
        p += 2;
    }
    *p++ = u'}';
    *p = 0;
    return 39;
}

void VariantInit(VARIANT* v)
{
    if (v == nullptr)
        return;
    // Zeroes the whole union, so that no stale pointer survives in it.
    std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    if (v == nullptr)
        return E_INVALIDARG;
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_DISPATCH:
        if (v->pdispVal != nullptr)
            v->pdispVal->Release();
        break;
    case VT_UNKNOWN:
        if (v->punkVal != nullptr)
            v->punkVal->Release();
        break;
    default:
        break;
    }
    // Leaves `v` as VT_EMPTY. The integer and bool types hold nothing to free, so they take the
    // default branch.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    if (dst == nullptr || src == nullptr)
        return E_INVALIDARG;
    if (dst == src)
        return S_OK;
    // Starts from a shallow copy, then gives the copy its own BSTR or its own interface reference.
    // The copy is finished before `dst` is touched, so a failed allocation returns with `dst`
    // unchanged.
    VARIANT copy = *src;
    switch (src->vt) {
    case VT_BSTR:
        if (src->bstrVal != nullptr) {
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (copy.bstrVal == nullptr)
                return E_OUTOFMEMORY;
        }
        break;
    case VT_DISPATCH:
        if (src->pdispVal != nullptr)
            src->pdispVal->AddRef();
        break;
    case VT_UNKNOWN:
        if (src->punkVal != nullptr)
            src->punkVal->AddRef();
        break;
    default:
        break;
    }
    // `dst` must already hold a valid VARIANT, because whatever it owned is freed here, after the
    // copy owns its resources.
    VariantClear(dst);
    *dst = copy;
    return S_OK;
}

HRESULT CoInitialize(void*)
{
    // Returns S_OK only for the first call on a thread and S_FALSE for nested calls. For example,
    // a second call returns S_FALSE and leaves the count at 2.
    return t_comInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Extra calls are ignored, so the count never drops below zero.
    if (t_comInitCount > 0)
        --t_comInitCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The reference is added while the lock is held, so the factory stays alive after unlocking
    // even if RegisterClassFactory replaces it at the same time.
    IClassFactory* factory = nullptr;
    {
        ClassRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto& [id, f] : registry.entries) {
            if (id == clsid) {
                factory = f;
                factory->AddRef();
                break;
            }
        }
    }
    if (factory == nullptr)
        return REGDB_E_CLASSNOTREG;
    // QueryInterface runs outside the lock and adds the caller's reference. The temporary
    // reference is then dropped.
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

namespace platform {

void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory)
{
    // The replaced factory is released only after the lock is gone, so that its Release never runs
    // while the registry mutex is held.
    IClassFactory* old = nullptr;
    {
        ClassRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto it = registry.entries.begin(); it != registry.entries.end(); ++it) {
            if (it->first == clsid) {
                old = it->second;
                registry.entries.erase(it);
                break;
            }
        }
        // A null factory only removes the entry. A replaced class id moves to the end of the list.
        if (factory != nullptr) {
            factory->AddRef();
            registry.entries.emplace_back(clsid, factory);
        }
    }
    if (old != nullptr)
        old->Release();
}

} // namespace platform
