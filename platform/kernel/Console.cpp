#include "platform/kernel/Console.h"

#include "platform/kernel/UniqueFd.h"

#include "platform/text/CodePage.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramCharset = "UTF-8";

// A locale object from the environment, freed on destruction.
class EnvironmentLocale {
public:
    EnvironmentLocale() : m_locale(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {}
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
    ~EnvironmentLocale()
    {
        if (m_locale != static_cast<locale_t>(0))
            freelocale(m_locale);
    }
    locale_t get() const { return m_locale; }

private:
    locale_t m_locale;
};

// The terminal's character set as the environment's locale names it.
std::string CharsetOfEnvironment()
{
    EnvironmentLocale locale;
    std::string codeset;
    if (locale.get() != static_cast<locale_t>(0)) {
        const char* name = nl_langinfo_l(CODESET, locale.get());
        if (name != nullptr)
            codeset = name;
    }
    // The C and POSIX locales name plain ASCII; terminals that run with them
    // show UTF-8 in practice.
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
        codeset == "US-ASCII")
        return "UTF-8";
    return codeset;
}

bool IsAsciiOnly(std::string_view text)
{
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

std::string Convert(const std::string& to, const std::string& from, std::string_view text)
{
    if (IsAsciiOnly(text) || to == from)
        return std::string(text);
    std::string out;
    if (!codepage::ConvertCharset(text, to.c_str(), from.c_str(), out))
        return std::string(text);
    return out;
}

using Fd = platform::UniqueFd;

// The process's signal and wake descriptors, made once by
// BlockConsoleSignals and kept to the end of the process.
struct ConsoleSignals {
    std::mutex mutex;
    Fd signals; // signalfd for SIGINT, SIGTERM and SIGHUP
    Fd wake;    // eventfd written by WakeConsoleWaiter
};

ConsoleSignals& Signals()
{
    static ConsoleSignals instance;
    return instance;
}

} // namespace

namespace platform {

std::string ConsoleCharset()
{
    // Loading the environment's locale costs far more than writing a status
    // line: the answer is kept for as long as the variables that choose the
    // locale stay as they are.
    static std::mutex mutex;
    static std::string cachedKey;
    static std::string cachedCharset;
    std::string key;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        key += value != nullptr ? value : "\x01"; // unset differs from empty
        key += '\n';
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (cachedCharset.empty() || key != cachedKey) {
        cachedKey = key;
        cachedCharset = CharsetOfEnvironment();
    }
    return cachedCharset;
}

std::string ToConsole(std::string_view text)
{
    const std::string charset = ConsoleCharset();
    if (charset == kProgramCharset)
        return std::string(text);
    return Convert(charset + "//TRANSLIT", kProgramCharset, text);
}

std::string FromConsole(std::string_view text)
{
    const std::string charset = ConsoleCharset();
    if (charset != kProgramCharset)
        return Convert(kProgramCharset, charset, text);
    // Bytes that are no UTF-8 (typed in another encoding) become "?": the
    // program's text stays UTF-8.
    std::string out;
    if (codepage::IsValidUtf8(text) ||
        !codepage::ConvertCharset(text, kProgramCharset, kProgramCharset, out))
        return std::string(text);
    return out;
}

bool BlockConsoleSignals()
{
    ConsoleSignals& s = Signals();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.signals.get() >= 0)
        return true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The terminal closed: a run that nobody watches any more stops as
    // after Ctrl-C, its files whole.
    sigaddset(&set, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    s.signals.reset(::signalfd(-1, &set, SFD_CLOEXEC));
    s.wake.reset(::eventfd(0, EFD_CLOEXEC));
    return s.signals.get() >= 0 && s.wake.get() >= 0;
}

ConsoleEvent WaitForConsoleEvent()
{
    ConsoleSignals& s = Signals();
    int signalFd, wakeFd;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        signalFd = s.signals.get();
        wakeFd = s.wake.get();
    }
    if (signalFd < 0 || wakeFd < 0)
        return ConsoleEvent::Failed;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ConsoleEvent::Failed;
        }
        // A termination request goes first: a run that ends at the same
        // moment still sees it.
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            if (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                return ConsoleEvent::Interrupt;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (::read(wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
                return ConsoleEvent::Wake;
        }
    }
}

void WakeConsoleWaiter()
{
    ConsoleSignals& s = Signals();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.wake.get() < 0)
        return;
    std::uint64_t one = 1;
    ssize_t written = ::write(s.wake.get(), &one, sizeof one);
    (void)written;
}

} // namespace platform
