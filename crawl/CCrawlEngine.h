// The HTML engine for as long as a front end lives: COM on the calling
// thread and the engine's document factory, which every page load of every
// run borrows. Made by the window, the terminal, the page-processor tests
// and the fuzzer alike.
#pragma once

class IClassFactory;

class CCrawlEngine {
public:
    CCrawlEngine();
    CCrawlEngine(const CCrawlEngine&) = delete;
    CCrawlEngine& operator=(const CCrawlEngine&) = delete;
    // Releases the factory, then COM (when it had been started here).
    ~CCrawlEngine();

    // True when COM started and the factory is there.
    bool Ready() const { return m_factory != nullptr; }
    // The document factory (one reference held here); null when not Ready.
    IClassFactory* Factory() const { return m_factory; }

private:
    bool m_comInitialized = false;
    IClassFactory* m_factory = nullptr;
};
