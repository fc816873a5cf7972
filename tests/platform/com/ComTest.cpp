// COM basics: GUID text and VARIANTs.
#include "platform/com/Com.h"

#include <gtest/gtest.h>

namespace {

// Counts its references; never deleted by Release.
struct Counted : IDispatch {
    // Starts at 1 for the reference the test itself holds; Release only decrements, so the stack
    // object is never freed.
    int refs = 1;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
};

TEST(Com, GuidTextAndVariants)
{
    OLECHAR text[39];
    // A braced GUID is 38 characters plus the terminator, so 39 slots are needed: the call returns
    // that count, and a 38-slot buffer gets 0.
    EXPECT_EQ(StringFromGUID2(IID_IPropertyNotifySink, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
    EXPECT_EQ(StringFromGUID2(IID_IPropertyNotifySink, text, 38), 0);

    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"abc");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Copying a BSTR variant allocates a second string, so both variants must be cleared.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"abc");
    VariantClear(&a);
    VariantClear(&b);
    // Clearing resets vt to VT_EMPTY, so a can be filled again below.
    EXPECT_EQ(b.vt, VT_EMPTY);

    Counted object;
    a.vt = VT_DISPATCH;
    a.pdispVal = &object;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // VariantCopy AddRefs the dispatch pointer (1 to 2); a was set by hand without AddRef, so
    // clearing both releases twice and ends at 0.
    EXPECT_EQ(object.refs, 2);
    VariantClear(&b);
    VariantClear(&a);
    EXPECT_EQ(object.refs, 0);
}

} // namespace
