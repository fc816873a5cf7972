/*
 * An owner-drawn list box whose stored strings begin with two colour bytes. AddLine adds those
 * bytes, DrawItem turns them into text and background colours through PaletteColour, and GetLine
 * strips them off. When the box is full, AddLine drops old lines from the top and tries once more.
 * DrawItem recomputes the tab stops from the width of "c" and widens the horizontal extent
 * whenever it draws a line wider than any before it; ClearLines resets that extent along with the
 * content.
 */
#include "log/CXListBox.h"

#include "platform/ui/CDC.h"

#include <vector>

// Index 0 is black and index 1 is white, the two defaults that PaletteColour falls back on.
const COLORREF g_crPalette[16] = {
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(128, 0, 0),   RGB(0, 128, 0),
    RGB(128, 128, 0),   RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),
    RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255),
};

namespace {

// The codes AddLine stores: black text (index 0) on white (index 1).
constexpr char kTextCode = 1;
constexpr char kBackCode = 2;
// Lines dropped at most when the box is full.
constexpr int kRoomLines = 20;

// A colour code read as a signed byte; a code outside the palette (a line
// not stored by AddLine) falls back on the default colour.
COLORREF PaletteColour(char code, int fallbackIndex)
{
    // Reading the code as a signed char turns a byte above 127 into a negative number, which then
    // falls back. For example, code 1 gives index 0 (black), while code 0 or 17 gives the
    // fallback.
    int index = static_cast<signed char>(code) - 1;
    if (index < 0 || index >= 16)
        index = fallbackIndex;
    return g_crPalette[index];
}

} // namespace

CXListBox::CXListBox()
    : m_crHighlight(GetSysColor(COLOR_HIGHLIGHT)),
      m_crHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT))
{
    // Initial stops sit every 56 pixels (8 × 7). DrawItem replaces them with measured widths
    // before it draws any text.
    for (int i = 0; i < 100; ++i)
        m_nTabStops[i] = 8 * 7 * (i + 1);
}

CXListBox::~CXListBox() = default;

void CXListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

int CXListBox::CompareItem(LPCOMPAREITEMSTRUCT)
{
    return 0;
}

int CXListBox::AddLine(const char* text)
{
    if (!::IsWindow(m_hWnd))
        return -1;

    // One line on screen: line ends become blanks (whole characters only, so
    // no byte of a Chinese character is touched).
    CString copy(text ? text : "");
    copy.Replace('\r', ' ');
    copy.Replace('\n', ' ');
    CString stored;
    stored += kTextCode;
    stored += kBackCode;
    stored += copy;

    int index = AddString(stored);
    // With fewer than 2 lines there is nothing worth dropping. Otherwise up to 20 of the oldest
    // lines go: n=5 gives k=4, n=500 gives k=20. Then the line is added once more, with redraw
    // suspended so the deletions do not repaint one at a time.
    if (index == LB_ERRSPACE) {
        int n = GetCount();
        if (n == LB_ERR || n < 2)
            return -1;
        int k = n >= kRoomLines ? kRoomLines : n - 1;
        SetRedraw(FALSE);
        for (int i = 0; i < k; ++i)
            DeleteString(0);
        index = AddString(stored);
        SetRedraw(TRUE);
    }
    // A failed retry leaves index negative, and that value is returned as the failure.
    if (index >= 0)
        SetTopIndex(index);
    // Clearing the selection keeps new lines in their own colours rather than the highlight.
    SetCurSel(-1);
    return index;
}

void CXListBox::GetLine(int index, CString& text)
{
    text.Empty();
    if (!::IsWindow(m_hWnd))
        return;
    CString stored;
    GetText(index, stored);
    // A stored string of only the two codes, or less, yields empty text.
    if (stored.GetLength() > 2)
        text = stored.Mid(2);
}

void CXListBox::ClearLines()
{
    if (!::IsWindow(m_hWnd))
        return;
    ResetContent();
    // With the widest-line record reset, the next line drawn sets the extent afresh.
    m_nMaxExtent = 0;
    SetHorizontalExtent(0);
}

void CXListBox::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    if (dc == nullptr)
        return;

    // Stop i is width("c") × (i+1) × m_nTabSize. For example, 7 px × 8 gives 56, 112, and so on,
    // in the font of the current DC.
    SIZE c = dc->GetTextExtent("c", 1);
    for (int i = 0; i < 100; ++i)
        m_nTabStops[i] = c.cx * (i + 1) * m_nTabSize;

    // An itemID of -1 means the box has no items, so only the focus rectangle is drawn.
    if (item->itemID == static_cast<UINT>(-1)) {
        if (item->itemAction & ODA_FOCUS)
            dc->DrawFocusRect(&item->rcItem);
        return;
    }

    if (item->itemAction & (ODA_SELECT | ODA_DRAWENTIRE)) {
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        const int index = static_cast<int>(item->itemID);
        int length = GetTextLen(index);
        if (length != LB_ERR) {
            // The buffer is zero-filled with 16 spare bytes, so buffer[0] and buffer[1] can be
            // read even for an empty string. They then read as code 0, and the default colours are
            // used.
            std::vector<char> buffer(static_cast<std::size_t>(length) + 16, '\0');
            int got = GetText(index, buffer.data());
            if (got != LB_ERR) {
                COLORREF text = selected ? m_crHighlightText : PaletteColour(buffer[0], 0);
                COLORREF back = selected ? m_crHighlight : PaletteColour(buffer[1], 1);
                dc->SetTextColor(text);
                dc->SetBkColor(back);
                // ETO_OPAQUE with no text fills the whole item rectangle with the background
                // colour, wiping the earlier drawing.
                dc->ExtTextOut(item->rcItem.left, item->rcItem.top, ETO_OPAQUE, &item->rcItem,
                               nullptr, 0, nullptr);
                // The text starts after the two codes (a shorter stored line
                // has no text).
                const char* line = buffer.data() + 2;
                int count = got > 2 ? got - 2 : 0;
                dc->TabbedTextOut(item->rcItem.left + 2, item->rcItem.top, line, count, 100,
                                  m_nTabStops, item->rcItem.left);
                SIZE size = dc->GetTextExtent(line, count);
                // The extent is the text width plus a scroll bar, with 1/32 added. For example, a
                // 640 px line and a 17 px bar give v=657 and an extent of 677. It only ever grows
                // until ClearLines.
                int v = size.cx + GetSystemMetrics(SM_CXVSCROLL);
                if (v > m_nMaxExtent) {
                    m_nMaxExtent = v;
                    SetHorizontalExtent(v + v / 32);
                }
            }
        }
    }

    // The focus rectangle is drawn on a focus change, or on a full redraw of the item that has
    // focus.
    if ((item->itemAction & ODA_FOCUS) ||
        ((item->itemAction & ODA_DRAWENTIRE) && (item->itemState & ODS_FOCUS)))
        dc->DrawFocusRect(&item->rcItem);
}
