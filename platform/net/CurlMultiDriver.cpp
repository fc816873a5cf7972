#include "platform/net/CurlMultiDriver.h"

#include "platform/net/CurlTransfer.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace platform::net {

namespace {

bool Contains(const std::vector<CurlMultiDriver::Client*>& list,
              const CurlMultiDriver::Client* client)
{
    return std::find(list.begin(), list.end(), client) != list.end();
}

void Erase(std::vector<CurlMultiDriver::Client*>& list, const CurlMultiDriver::Client* client)
{
    list.erase(std::remove(list.begin(), list.end(), client), list.end());
}

} // namespace

CurlMultiDriver& CurlMultiDriver::Shared()
{
    static CurlMultiDriver driver;
    return driver;
}

CurlMultiDriver::CurlMultiDriver()
{
    CurlGlobalInit();
    m_multi = curl_multi_init();
}

CurlMultiDriver::~CurlMultiDriver()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        if (m_multi != nullptr)
            curl_multi_wakeup(m_multi);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
}

bool CurlMultiDriver::Add(Client* client)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_multi == nullptr || client == nullptr || client->Easy() == nullptr || m_quit)
        return false;
    curl_easy_setopt(client->Easy(), CURLOPT_PRIVATE, static_cast<void*>(client));
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false; // no thread to be had: the download fails
        }
    }
    m_toAdd.push_back(client);
    curl_multi_wakeup(m_multi);
    return true;
}

void CurlMultiDriver::Remove(Client* client)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (Contains(m_toAdd, client)) {
        Erase(m_toAdd, client); // never started
        return;
    }
    if (!Attached(client))
        return; // finished already
    m_toRemove.push_back(client);
    curl_multi_wakeup(m_multi);
    m_changed.wait(lock, [this, client] { return !Attached(client); });
}

void CurlMultiDriver::SetMaxHostConnections(int n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxHostConnections = n > 0 ? n : 0;
    if (m_multi != nullptr && m_thread.joinable())
        curl_multi_wakeup(m_multi);
}

bool CurlMultiDriver::Attached(const Client* client) const
{
    return Contains(m_attached, client);
}

void CurlMultiDriver::End(Client* client, CURLcode result)
{
    while (client->Finished(result)) {
        if (curl_multi_add_handle(m_multi, client->Easy()) == CURLM_OK)
            return; // the next hop runs, still attached
        result = CURLE_OUT_OF_MEMORY;
    }
    Erase(m_attached, client);
}

void CurlMultiDriver::TakeRequests()
{
    // Set here, on the one thread that drives the multi handle.
    if (m_maxHostConnections >= 0) {
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, m_maxHostConnections);
        m_maxHostConnections = -1;
    }
    for (Client* client : m_toRemove) {
        if (Attached(client)) {
            curl_multi_remove_handle(m_multi, client->Easy());
            Erase(m_attached, client);
        }
    }
    m_toRemove.clear();
    for (Client* client : m_toAdd) {
        m_attached.push_back(client);
        if (curl_multi_add_handle(m_multi, client->Easy()) != CURLM_OK)
            End(client, CURLE_OUT_OF_MEMORY);
    }
    m_toAdd.clear();
    m_changed.notify_all();
}

void CurlMultiDriver::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        TakeRequests();
        if (m_quit)
            break;
        // curl runs the transfers' callbacks without the lock, so that
        // other threads can queue requests meanwhile; a transfer leaves the
        // multi handle only here, on this thread.
        lock.unlock();
        int running = 0;
        curl_multi_perform(m_multi, &running);
        lock.lock();

        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* easy = msg->easy_handle;
            const CURLcode result = msg->data.result;
            void* owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            auto* client = static_cast<Client*>(owner);
            curl_multi_remove_handle(m_multi, easy);
            if (client != nullptr && Attached(client))
                End(client, result);
        }
        // The ends curl does not see itself: a stop, a stall.
        std::vector<std::pair<Client*, CURLcode>> ended;
        for (Client* client : m_attached) {
            const CURLcode code = client->Check();
            if (code != CURLE_OK)
                ended.emplace_back(client, code);
        }
        for (const auto& [client, code] : ended) {
            curl_multi_remove_handle(m_multi, client->Easy());
            End(client, code);
        }
        m_changed.notify_all();
        if (!m_toAdd.empty() || !m_toRemove.empty() || m_quit)
            continue;

        lock.unlock();
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(kCheckInterval.count()), nullptr);
        lock.lock();
    }
    // The program ends: whatever still runs ends with it.
    for (Client* client : m_attached) {
        curl_multi_remove_handle(m_multi, client->Easy());
        (void)client->Finished(CURLE_ABORTED_BY_CALLBACK); // no next hop now
    }
    m_attached.clear();
    m_changed.notify_all();
}

} // namespace platform::net
