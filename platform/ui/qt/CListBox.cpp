/*
 * Wraps the list box calls as LB_ messages sent to the control's window, with each LRESULT cast to
 * int. Index errors come back as the LB_ERR or LB_ERRSPACE values of whatever handles the message.
 * The owner-draw hooks are empty defaults. The capacity functions reach the QtListBox widget
 * directly, through RunOnUiThread.
 */
#include "platform/ui/CListBox.h"

#include "platform/ui/UiThread.h"
#include "platform/ui/qt/QtListBox.h"
#include "platform/ui/qt/QtWindowHandle.h"

// The default owner-draw hooks do nothing, and CompareItem reports every pair as equal.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CListBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    return 0;
}

// The text pointer travels as the LPARAM. The result is the new item's index or an error value.
int CListBox::AddString(const char* text)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, const char* text)
{
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, index, 0));
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT, 0, 0);
}

int CListBox::GetCount() const
{
    return static_cast<int>(SendMessage(LB_GETCOUNT, 0, 0));
}

int CListBox::GetText(int index, char* buffer) const
{
    return static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

// The length is asked for first so the buffer fits the text. A negative length, such as LB_ERR for
// a bad index, leaves the string empty, and a failed read releases the buffer at length 0.
void CListBox::GetText(int index, CString& text) const
{
    int length = GetTextLen(index);
    if (length < 0) {
        text.Empty();
        return;
    }
    char* buffer = text.GetBuffer(length);
    int got = GetText(index, buffer);
    text.ReleaseBuffer(got < 0 ? 0 : got);
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
}

int CListBox::SetCurSel(int index)
{
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(SendMessage(LB_GETCURSEL, 0, 0));
}

int CListBox::SetTopIndex(int index)
{
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0));
}

int CListBox::GetTopIndex() const
{
    return static_cast<int>(SendMessage(LB_GETTOPINDEX, 0, 0));
}

void CListBox::SetHorizontalExtent(int extent)
{
    SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}

int CListBox::GetHorizontalExtent() const
{
    return static_cast<int>(SendMessage(LB_GETHORIZONTALEXTENT, 0, 0));
}

int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}

namespace platform::ui {

namespace {
// Null unless the handle names a list box, so the capacity calls quietly do nothing on other
// windows.
QtListBox* ListBoxOf(HWND hwnd)
{
    QtWindowHandle* h = QtWindowHandle::From(hwnd);
    if (h == nullptr || h->Kind() != WindowKind::ListBox)
        return nullptr;
    return static_cast<QtListBox*>(h->Widget());
}
} // namespace

void SetListBoxCapacity(HWND listBox, int lines)
{
    // The widget is touched only on the user-interface thread. Capturing by reference works
    // because RunOnUiThread returns only after the work has run.
    RunOnUiThread([&]() -> LRESULT {
        if (QtListBox* box = ListBoxOf(listBox))
            box->SetCapacity(lines);
        return 0;
    });
}

int GetListBoxCapacity(HWND listBox)
{
    return static_cast<int>(RunOnUiThread([&]() -> LRESULT {
        QtListBox* box = ListBoxOf(listBox);
        // A handle that is not a list box reports a capacity of 0.
        return box ? box->Capacity() : 0;
    }));
}

void SetDefaultListBoxCapacity(int lines)
{
    QtListBox::SetDefaultCapacity(lines);
}

} // namespace platform::ui
