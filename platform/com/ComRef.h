// Holds one reference to a COM interface and releases it when it goes out
// of scope, so that every early return of the page reading code gives its
// elements and collections back.
#pragma once

#include "platform/com/Com.h"

template <class T> class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller owns (no AddRef).
    explicit ComRef(T* owned) : m_p(owned) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : m_p(other.Detach()) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }
    ~ComRef() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Releases the held reference and takes over `owned`.
    void Reset(T* owned = nullptr)
    {
        T* old = m_p;
        m_p = owned;
        if (old)
            old->Release();
    }
    // Hands the reference to the caller.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Out parameter of a call that returns a new reference.
    T** Out()
    {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

private:
    T* m_p = nullptr;
};
