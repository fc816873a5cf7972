// Internal: what a HANDLE points at (an open file or a thread). CloseHandle
// destroys it.
#pragma once

namespace platform {
struct KernelObject {
    virtual ~KernelObject() = default;
};
} // namespace platform
