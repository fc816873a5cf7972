#include "BenchForumServer.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

struct BenchForumServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    std::mutex mutex; // guards resources and requests
    // The map is never changed in place. The handler copies the pointer under the mutex and reads
    // its copy without the lock, so a SetResources during a request leaves that request's map
    // alive.
    std::shared_ptr<const std::map<std::string, Resource>> resources =
        std::make_shared<std::map<std::string, Resource>>();
    std::vector<std::string> requests;
    std::atomic<int> misses{0};
    std::atomic<long long> delayMs{0};
    std::atomic<bool> busyOnce{false};
    std::set<std::string> busyServed; // pages answered 503 already (under mutex)
};

BenchForumServer::BenchForumServer() : m_state(std::make_unique<State>())
{
    State* state = m_state.get();
    // A client may keep one connection for the whole thread.
    state->server.set_keep_alive_max_count(1000000);
    state->server.set_keep_alive_timeout(30);
    state->server.set_tcp_nodelay(true);
    state->server.Get(".*", [state](const httplib::Request& request, httplib::Response& response) {
        std::shared_ptr<const std::map<std::string, Resource>> resources;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // Every request is logged, including ones that end in 404.
            state->requests.push_back(request.path);
            resources = state->resources;
        }
        // The delay applies to all answers, misses included.
        const long long delay = state->delayMs.load();
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        auto it = resources->find(request.path);
        if (it == resources->end()) {
            ++state->misses;
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        // Only resources whose content type contains "html" are ever made busy. The first request
        // for such a path gets 503, and every later one gets the body.
        if (state->busyOnce && it->second.contentType.find("html") != std::string::npos) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->busyServed.insert(request.path).second) {
                response.status = 503;
                response.set_content("busy", "text/plain");
                return;
            }
        }
        response.set_content(it->second.body, it->second.contentType.c_str());
    });
    // The port is chosen by the system, and a value of 0 or less means the bind failed.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port <= 0)
        throw std::runtime_error("bench server: cannot listen on 127.0.0.1");
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
    // Polls about every millisecond for up to 5000 tries. On timeout the thread is stopped and
    // joined before throwing, because a thrown constructor runs no destructor and a still-joinable
    // std::thread would end the program when State is destroyed.
    for (int waited = 0; !state->server.is_running(); ++waited) {
        if (waited == 5000) {
            state->server.stop();
            state->thread.join();
            throw std::runtime_error("bench server: did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

BenchForumServer::~BenchForumServer()
{
    // listen_after_bind only returns once the server is stopped, so stop must come before join.
    m_state->server.stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::string BenchForumServer::Base() const
{
    return "http://127.0.0.1:" + std::to_string(m_state->port);
}

void BenchForumServer::SetResources(std::map<std::string, Resource> resources)
{
    // The new map is built outside the lock, so requests wait only for the pointer swap.
    auto shared = std::make_shared<const std::map<std::string, Resource>>(std::move(resources));
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->resources = std::move(shared);
}

void BenchForumServer::SetBusyOnce(bool on)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->busyOnce = on;
    // Clearing the served set lets each HTML page be answered 503 once more.
    m_state->busyServed.clear();
}

void BenchForumServer::SetDelay(std::chrono::milliseconds delay)
{
    m_state->delayMs = delay.count();
}

std::vector<std::string> BenchForumServer::TakeRequests()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    std::vector<std::string> taken;
    taken.swap(m_state->requests);
    // Misses are reset along with the log, so MissCount counts only since the last TakeRequests.
    m_state->misses = 0;
    return taken;
}

int BenchForumServer::MissCount() const
{
    return m_state->misses.load();
}
