/*
 * Runs an httplib server on its own thread and sends every GET and POST through one dispatcher,
 * which records the request, looks up the route by path, applies the shared delay, and then
 * answers, stalls or returns 404. The routes, delay, request log and stopping flag live in one
 * State behind one mutex, so tests can add routes and read requests while replies go out. The
 * destructor sets stopping and notifies before it stops the server, which releases stalled and
 * delayed replies so the join can finish.
 */
#include "LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace {

// Handle and SetStall each fill one field of the same map entry, in either order, so a route can
// carry a stall without a handler.
struct Route {
    LoopbackServer::Handler handler;
    LoopbackServer::Stall stall = LoopbackServer::Stall::None;
};

// Drops the query, so "/a?x=1" becomes "/a"; a target without '?' comes back whole because find
// returns npos.
std::string PathOnly(const std::string& target)
{
    return target.substr(0, target.find('?'));
}

} // namespace

struct LoopbackServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, Route> routes;
    std::chrono::milliseconds delay{0};
    std::vector<Request> requests;

    // Blocks a stalled reply until the server stops.
    void WaitForStop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopped.wait(lock, [this] { return stopping; });
    }

    void Dispatch(const httplib::Request& req, httplib::Response& res)
    {
        Request seen;
        seen.method = req.method;
        // Records the target with its query, as sent, and falls back to the parsed path when the
        // target is empty.
        seen.path = req.target.empty() ? req.path : req.target;
        for (const auto& [name, value] : req.headers) {
            // The parser adds these itself; they were not sent.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT")
                continue;
            seen.headers.emplace_back(name, value);
        }
        seen.body = req.body;
        // The route is copied under the lock and run after the lock is released, so a slow handler
        // or a stall never blocks Handle, Requests or other connections.
        Route route;
        bool found;
        std::chrono::milliseconds wait;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(seen);
            auto it = routes.find(req.path);
            found = it != routes.end();
            if (found)
                route = it->second;
            wait = delay;
        }
        // The delay waits on the stop condition, so the destructor cuts a long delay short instead
        // of waiting it out.
        if (wait.count() > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            stopped.wait_for(lock, wait, [this] { return stopping; });
        }
        // An unknown path, or one given only a stall of None, answers 404.
        if (!found || (route.stall == Stall::None && !route.handler)) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        if (route.stall == Stall::NoAnswer) {
            WaitForStop();
            res.status = 500;
            return;
        }
        // The status line and headers go out before the content provider is first called; the
        // provider then blocks until stop and returns false, which ends the reply without body
        // bytes.
        if (route.stall == Stall::HeadersOnly) {
            res.status = 200;
            res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink&) {
                WaitForStop();
                return false;
            });
            return;
        }
        route.handler(req, res);
    }
};

// The first match wins when a header was sent twice.
std::string LoopbackServer::Request::Header(const std::string& name) const
{
    for (const auto& [n, v] : headers) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0)
            return v;
    }
    return {};
}

LoopbackServer::LoopbackServer(int port) : m_state(std::make_shared<State>())
{
    State* s = m_state.get();
    auto dispatch = [s](const httplib::Request& req, httplib::Response& res) {
        s->Dispatch(req, res);
    };
    // The ".*" pattern hands every path to Dispatch, which matches routes itself, so routes added
    // later need no new registration with httplib.
    s->server.Get(".*", dispatch);
    s->server.Post(".*", dispatch);
    s->server.set_keep_alive_max_count(100);
    // A reply's headers and body go out as separate writes: without this
    // the body waits for the client's delayed acknowledgement (40 ms).
    s->server.set_tcp_nodelay(true);
    // A given port that cannot be bound becomes -1 and fails the check below.
    if (port == 0)
        s->port = s->server.bind_to_any_port("127.0.0.1");
    else
        s->port = s->server.bind_to_port("127.0.0.1", port) ? port : -1;
    if (s->port <= 0)
        throw std::runtime_error("loopback server: cannot bind 127.0.0.1");
    s->thread = std::thread([s] { s->server.listen_after_bind(); });
    // Returning only once is_running holds means a test's first request cannot race the listen.
    while (!s->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    {
        // Setting stopping under the lock before notify_all means a waiter that checks its
        // predicate afterwards also sees it, so stalled replies return and server.stop and the
        // join can finish.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->stopped.notify_all();
    m_state->server.stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

int LoopbackServer::Port() const
{
    return m_state->port;
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_state->port) + path;
}

void LoopbackServer::Serve(const std::string& path, std::string body, std::string contentType,
                           int status)
{
    // Serve replaces any earlier handler for the path but keeps its stall.
    Handle(path, [body = std::move(body), contentType = std::move(contentType),
                  status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    });
}

void LoopbackServer::Handle(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Keys are stored without the query to match req.path in Dispatch; operator[] keeps any stall
    // already set for the path.
    m_state->routes[PathOnly(path)].handler = std::move(handler);
}

void LoopbackServer::Redirect(const std::string& path, const std::string& location, int status)
{
    Handle(path, [location, status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", location);
    });
}

void LoopbackServer::SetStall(const std::string& path, Stall stall)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->routes[PathOnly(path)].stall = stall;
}

void LoopbackServer::SetDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Read at dispatch time, so the new delay applies to requests that arrive after this call.
    m_state->delay = delay;
}

std::vector<LoopbackServer::Request> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

int LoopbackServer::RequestCount(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Recorded paths lose their query before the comparison, so a path given here with a query
    // matches nothing.
    return static_cast<int>(
        std::count_if(m_state->requests.begin(), m_state->requests.end(),
                      [&](const Request& r) { return PathOnly(r.path) == path; }));
}

void LoopbackServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->requests.clear();
}
