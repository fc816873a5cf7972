/*
 * Sets up and tears down one crawl run. StartGrabRun gives the host a new settings record and stop
 * source before it starts the thread. EndGrabRun frees that record once the thread is over.
 */
#include "core/crawl/GrabRun.h"

#include "core/crawl/GrabHost.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/Files.h"

HANDLE StartGrabRun(CGrabHost& host, LPTHREAD_START_ROUTINE proc)
{
    auto* config = new CGrabConfig;
    config->m_pDlg = &host;
    config->Load(host.m_front);
    if (host.m_adjustSettings)
        host.m_adjustSettings(*config);
    host.m_pConfig = config;
    // A stop_source stays stopped once requested, so each run needs a new one; otherwise an
    // earlier Stop would end this run at once.
    host.m_runStop = std::stop_source();
    HANDLE thread = proc != nullptr ? CreateThread(nullptr, 0, proc, config, 0, nullptr) : nullptr;
    // With no thread, nothing would free the record later, so it is freed here and host.m_pConfig
    // is left null.
    if (thread == nullptr)
        EndGrabRun(host, nullptr);
    return thread;
}

void EndGrabRun(CGrabHost& host, HANDLE thread)
{
    if (thread != nullptr)
        CloseHandle(thread);
    delete host.m_pConfig;
    host.m_pConfig = nullptr;
}

void StopGrabRun(CGrabHost& host)
{
    host.m_runStop.request_stop();
}
