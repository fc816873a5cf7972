// A device context for owner drawing: the few drawing calls the system's
// list boxes make. Texts are UTF-8; colours are COLORREF values. A CDC
// exists only while its window is being painted (see DRAWITEMSTRUCT::hDC).
#pragma once

#include "platform/ui/UiTypes.h"

class CDC {
public:
    explicit CDC(HDC hdc = nullptr) : m_hDC(hdc) {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;

    // The object of a device context handed to a drawing callback.
    static CDC* FromHandle(HDC hdc);
    HDC GetSafeHdc() const { return m_hDC; }

    // Each returns the previous colour.
    COLORREF SetTextColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF GetBkColor() const;

    // ETO_OPAQUE fills rect with the background colour; then the text (count
    // bytes, may be 0) is drawn with its top left corner at x, y.
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                    const int* dx);
    // Draws count bytes of text at x, y on the background colour, expanding
    // tabs to the tab stops (pixels from tabOrigin); returns width and height.
    SIZE TabbedTextOut(int x, int y, const char* text, int count, int tabPositions,
                       const int* tabStops, int tabOrigin);
    // Width and height of count bytes of text in the current font.
    SIZE GetTextExtent(const char* text, int count) const;
    void DrawFocusRect(const RECT* rect);
    BOOL DrawIcon(int x, int y, HICON icon);

protected:
    HDC m_hDC;
};
