#include "platform/mshtml/HtmlEngineNotifyWindow.h"

#include "platform/mshtml/HtmlEngineDocument.h"

HtmlEngineNotifyWindow::HtmlEngineNotifyWindow(HtmlEngineDocument* document, DWORD ownerThreadId)
    : m_document(document)
{
    ownerThread = ownerThreadId;
}

HtmlEngineNotifyWindow::~HtmlEngineNotifyWindow()
{
    platform::RemoveWindowMessages(this);
}

LRESULT HtmlEngineNotifyWindow::WndProc(UINT message, WPARAM, LPARAM)
{
    if (message != kFetchDone)
        return 0; // progress: its arrival alone shows the load is alive
    // The document may lose its last reference while it reports; this
    // window goes with it, so nothing of this object is used afterwards.
    HtmlEngineDocument* document = m_document;
    document->AddRef();
    document->OnFetchDone();
    document->Release();
    return 0;
}
