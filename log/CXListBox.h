// The colour list box of the main dialog (task list and status list). Each
// stored line is two colour codes (palette index + 1, never 0) followed by
// the line's text; the box draws its lines itself and keeps its
// horizontal extent as wide as the widest line drawn so far.
#pragma once

#include "platform/ui/CListBox.h"

// Colours a stored line's codes refer to (code - 1 is the index).
extern const COLORREF g_crPalette[16];

class CXListBox : public CListBox {
public:
    CXListBox();
    ~CXListBox() override;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    // The fixed line height of the font stays as it is.
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    // The list boxes are not sorted; never asked.
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;
    // Removes every line and resets the horizontal extent.
    virtual void ClearLines();

    // Appends text (CR and LF become blanks) in black on white and scrolls
    // to it; drops the oldest lines when the box is full. Returns the new
    // line's index, or a negative value when it could not be added. May be
    // called from any thread: it changes the box only through messages.
    int AddLine(const char* text);
    // The text of line index without its colour codes ("" when there is
    // none).
    void GetLine(int index, CString& text);

    int m_nMaxExtent = 0; // widest line drawn, plus a scroll bar's width
    int m_nTabSize = 8;   // tab distance in widths of "c"
    COLORREF m_crHighlight;
    COLORREF m_crHighlightText;
    int m_nTabStops[100]; // pixels; recomputed by every DrawItem
};
