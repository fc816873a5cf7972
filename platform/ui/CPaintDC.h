// The device context of a window's WM_PAINT handler; valid only inside it.
#pragma once

#include "platform/ui/CDC.h"

#include <memory>

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

private:
    std::unique_ptr<HDC__> m_dc;
};
