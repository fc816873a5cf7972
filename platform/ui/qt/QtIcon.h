// Internal to platform/ui: what an HICON points at. Icons are loaded once
// from the program's resources and live until the process ends.
#pragma once

#include <QIcon>

struct HICON__ {
    QIcon icon;
};
