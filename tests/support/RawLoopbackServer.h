// A raw TCP server on 127.0.0.1, port 0, for byte-exact checks of what a
// client sends: it reads each request head up to the blank line, records it
// byte for byte, and answers with a canned reply (bytes as given), then
// closes the connection. Stops and joins in its destructor.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RawLoopbackServer {
public:
    // reply: the whole answer, status line and headers included.
    explicit RawLoopbackServer(std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: "
                                                   "2\r\nConnection: close\r\n\r\nok");
    RawLoopbackServer(const RawLoopbackServer&) = delete;
    RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;
    ~RawLoopbackServer();

    int Port() const;
    std::string Url(const std::string& path) const;
    void SetReply(std::string reply);
    // After the reply, keep sending chunk every intervalMs until the client
    // goes or the server stops: a body that trickles for ever.
    void SetTrickle(std::string chunk, int intervalMs);
    // Request heads received so far (request line and headers, each ending
    // with CR LF, and the blank line).
    std::vector<std::string> Heads() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
