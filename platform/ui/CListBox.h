// A list box control. The wrappers send the list-box messages (texts are
// UTF-8); an owner-drawn list box calls DrawItem for every line it shows.
#pragma once

#include "platform/ui/CWnd.h"

class CListBox : public CWnd {
public:
    ~CListBox() override = default;

    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
    virtual int CompareItem(LPCOMPAREITEMSTRUCT item);

    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetText(int index, char* buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int SetCurSel(int index);
    int GetCurSel() const;
    int SetTopIndex(int index);
    int GetTopIndex() const;
    void SetHorizontalExtent(int extent);
    int GetHorizontalExtent() const;
    int GetItemHeight(int index) const;
};

namespace platform::ui {
// Lines a list box holds before adding gives LB_ERRSPACE; the default
// applies to list boxes made afterwards (32,000 lines unless changed).
void SetListBoxCapacity(HWND listBox, int lines);
int GetListBoxCapacity(HWND listBox);
void SetDefaultListBoxCapacity(int lines);
} // namespace platform::ui
