// The one multi handle every transfer of the HTTP client (HttpClient.h) runs
// in, and the one thread that drives it. Transfers started from any thread
// (the crawl thread, the picture workers, a page's load) are added here; curl
// then reuses their connections among them and runs them side by side, while
// the threads that asked for them wait for the result. How many run at once
// is the callers' choice (the picture queue runs `connections` workers).
//
// A transfer's callbacks (its header, body and progress functions), Check()
// and Finished() run on the driver thread, never while the transfer's owner is
// inside Add/Remove. Remove returns only once no callback of the
// transfer runs any more, so its owner may then go. Finished() runs with the
// driver's lock held: it must not call Add or Remove.
//
// Process-wide: the driver starts with the first Add and ends with the
// program.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::net {

class CurlMultiDriver {
public:
    // One transfer as the driver sees it; its owner implements it.
    class Client {
    public:
        virtual CURL* Easy() const = 0;
        // Asked on the driver thread at least every kCheckInterval: a code
        // other than CURLE_OK ends the transfer with it (a stop, a stall
        // curl does not watch).
        virtual CURLcode Check() = 0;
        // The transfer ended (it is out of the multi handle by now). True:
        // the client has set its handle up for its next transfer (the next
        // redirect hop), which the driver then runs in its place; Finished
        // is called again when that one ends.
        virtual bool Finished(CURLcode result) = 0;

    protected:
        ~Client() = default;
    };

    static constexpr std::chrono::milliseconds kCheckInterval{200};

    static CurlMultiDriver& Shared();

    CurlMultiDriver();
    CurlMultiDriver(const CurlMultiDriver&) = delete;
    CurlMultiDriver& operator=(const CurlMultiDriver&) = delete;
    ~CurlMultiDriver();

    // Starts client's transfer (its easy handle fully set up). False when the
    // driver cannot run it (no multi handle); Finished is then never called.
    bool Add(Client* client);
    // Ends client's transfer if it still runs; Finished is not called for a
    // transfer removed this way. Waits for the driver to let go of it.
    void Remove(Client* client);
    // At most n transfers to one host at a time (0: no bound); the others
    // wait in curl for a connection. Applies from the driver's next round.
    void SetMaxHostConnections(int n);

private:
    void Run();
    // Applies the requests queued by other threads; the lock is held.
    void TakeRequests();
    bool Attached(const Client* client) const;
    // client's transfer ended with result: it leaves the driver, or goes on
    // with its next transfer. The lock is held.
    void End(Client* client, CURLcode result);

    std::mutex m_mutex;
    std::condition_variable m_changed; // a request was applied
    std::vector<Client*> m_toAdd;
    std::vector<Client*> m_toRemove;
    std::vector<Client*> m_attached; // in the multi handle (driver thread writes, under the lock)
    bool m_quit = false;
    long m_maxHostConnections = -1; // to be applied; -1: nothing new

    CURLM* m_multi = nullptr;
    std::thread m_thread;
};

} // namespace platform::net
