// The benchmark's forum: an HTTP server on 127.0.0.1 (port 0) that serves a
// fixed set of resources (pages and pictures, bytes prepared beforehand) and
// can hold every reply back by a set delay, as a distant server would. It
// keeps connections open for as many requests as a client sends, and logs
// the path of every request so that a run can be checked against another.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BenchForumServer {
public:
    struct Resource {
        std::string body;
        std::string contentType;
    };

    BenchForumServer();
    BenchForumServer(const BenchForumServer&) = delete;
    BenchForumServer& operator=(const BenchForumServer&) = delete;
    ~BenchForumServer();

    // "http://127.0.0.1:<port>".
    std::string Base() const;

    // Replaces everything served (path -> resource). Not while a client runs.
    void SetResources(std::map<std::string, Resource> resources);
    // Every reply waits this long before it is sent.
    void SetDelay(std::chrono::milliseconds delay);
    // On: the first request of every page (an HTML resource) is answered
    // 503, as a busy forum does; the next one gets the page.
    void SetBusyOnce(bool on);

    // Paths requested since the last call, in the order they arrived.
    std::vector<std::string> TakeRequests();
    // Requests answered with 404 since the last TakeRequests.
    int MissCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
