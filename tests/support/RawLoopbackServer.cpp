/*
 * Accepts connections on a loopback socket from one background thread and serves them one at a
 * time: it reads the head up to the blank line, records it, sends the canned reply and any
 * trickle, then shuts down the write side. The reply, trickle settings, recorded heads and
 * stopping flag share one mutex, and Serve copies them once per connection, so a change applies
 * from the next request on. Waits poll with a 100 ms timeout and recheck stopping, which lets the
 * destructor's join end.
 */
#include "RawLoopbackServer.h"

#include "platform/kernel/UniqueFd.h"

#include <arpa/inet.h>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Fd = platform::UniqueFd;

} // namespace

struct RawLoopbackServer::State {
    Fd listener;
    int port = 0;
    std::thread thread;
    mutable std::mutex mutex;
    bool stopping = false;
    std::string reply;
    std::string trickle;
    int trickleMs = 0;
    std::vector<std::string> heads;

    bool Stopping() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void Serve(int fd)
    {
        std::string head;
        char buffer[4096];
        // Reads until the blank line has arrived; any bytes after it stay in head but are cut off
        // when the head is recorded.
        while (head.find("\r\n\r\n") == std::string::npos && !Stopping()) {
            pollfd p{fd, POLLIN, 0};
            // The 100 ms timeout lets the loop notice stopping while the client stays silent.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the client closed and a negative value a receive error; either way
            // nothing is recorded or sent.
            if (n <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        std::string answer, chunk;
        int intervalMs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Keeps the head through its blank line, so "GET / HTTP/1.1\r\nHost: x\r\n\r\n" is
            // recorded whole, including the four closing bytes.
            heads.push_back(head.substr(0, head.find("\r\n\r\n") + 4));
            answer = reply;
            chunk = trickle;
            intervalMs = trickleMs;
        }
        if (!SendAll(fd, answer))
            return;
        // An empty trickle ends the connection after the reply; otherwise the chunk repeats until
        // a send fails, as when the client has gone, or until the server stops.
        while (!chunk.empty() && !Stopping()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
            if (!SendAll(fd, chunk))
                return;
        }
    }

    static bool SendAll(int fd, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE,
            // which would end the test process.
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    void Loop()
    {
        while (!Stopping()) {
            pollfd p{listener.get(), POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            Fd client(::accept(listener.get(), nullptr, nullptr));
            if (client.get() < 0)
                continue;
            // Shutting down the write side signals end of stream to a client that reads until
            // close.
            Serve(client.get());
            ::shutdown(client.get(), SHUT_WR);
        }
    }
};

RawLoopbackServer::RawLoopbackServer(std::string reply) : m_state(std::make_shared<State>())
{
    State* s = m_state.get();
    s->reply = std::move(reply);
    Fd& listener = s->listener;
    listener.reset(::socket(AF_INET, SOCK_STREAM, 0));
    if (listener.get() < 0)
        throw std::runtime_error("raw loopback server: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener.get(), 16) != 0)
        throw std::runtime_error("raw loopback server: cannot listen on 127.0.0.1");
    socklen_t len = sizeof addr;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    s->port = ntohs(addr.sin_port);
    s->thread = std::thread([s] { s->Loop(); });
}

RawLoopbackServer::~RawLoopbackServer()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // No notify is needed: the loops recheck stopping after each poll timeout or trickle
        // interval.
        m_state->stopping = true;
    }
    if (m_state->thread.joinable())
        m_state->thread.join();
}

int RawLoopbackServer::Port() const
{
    return m_state->port;
}

std::string RawLoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_state->port) + path;
}

void RawLoopbackServer::SetReply(std::string reply)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Only connections whose head completes after this call get the new reply.
    m_state->reply = std::move(reply);
}

void RawLoopbackServer::SetTrickle(std::string chunk, int intervalMs)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->trickle = std::move(chunk);
    m_state->trickleMs = intervalMs;
}

std::vector<std::string> RawLoopbackServer::Heads() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->heads;
}
