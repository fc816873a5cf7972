// A small HTTP server on 127.0.0.1 for tests: serves registered
// routes from its own threads, can delay or stall replies, and records every
// request. Routes may be added while it runs. Stops and joins in its
// destructor; a stalled reply is released then. Listens on a free port
// unless given one (the saved-output corpus needs the same addresses in
// every run).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class LoopbackServer {
public:
    // How a route answers.
    enum class Stall {
        None,        // answer normally
        NoAnswer,    // read the request, never answer (until the server stops)
        HeadersOnly, // send the status line and headers, then no body bytes
    };

    // What the server saw of one request. Header names as sent; values
    // without surrounding blanks (the parser's view; for byte-exact header
    // checks use RawLoopbackServer).
    struct Request {
        std::string method;
        std::string path; // with the query, as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        std::string Header(const std::string& name) const; // case-insensitive; "" if absent
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit LoopbackServer(int port = 0);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    int Port() const;
    // "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;

    // Canned reply for GET path (path without query; a query is ignored).
    void Serve(const std::string& path, std::string body, std::string contentType = "text/html",
               int status = 200);
    // Own handler for GET path.
    void Handle(const std::string& path, Handler handler);
    // Redirect with status (301, 302, ...) to location.
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    // Stall a route.
    void SetStall(const std::string& path, Stall stall);
    // Wait this long before answering every request.
    void SetDelay(std::chrono::milliseconds delay);

    std::vector<Request> Requests() const;
    // Requests whose path (query ignored) equals path.
    int RequestCount(const std::string& path) const;
    void ClearRequests();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
