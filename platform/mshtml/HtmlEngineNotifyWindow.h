// The engine-internal window of one document: owned by the thread that
// started the load, it receives the fetch worker's messages through that
// thread's queue, so the document's work (parse, readyState, load event)
// runs on that thread when its message loop dispatches them.
#pragma once

#include "platform/kernel/MessageQueue.h"

class HtmlEngineDocument;

class HtmlEngineNotifyWindow : public HWND__ {
public:
    static constexpr UINT kFetchDone = WM_USER + 1;
    static constexpr UINT kFetchProgress = WM_USER + 2;

    // document: not referenced (the document owns this window).
    HtmlEngineNotifyWindow(HtmlEngineDocument* document, DWORD ownerThreadId);
    ~HtmlEngineNotifyWindow() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HtmlEngineDocument* m_document;
};
