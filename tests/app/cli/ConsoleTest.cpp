// The terminal's character set as the command line sees it, and the
// conversions of its texts.
#include "platform/kernel/Console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets LC_ALL for one case and restores what was there.
class ScopedLocaleEnv {
public:
    explicit ScopedLocaleEnv(const char* value)
    {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old, m_had = true;
        ::setenv("LC_ALL", value, 1);
    }
    ~ScopedLocaleEnv()
    {
        if (m_had)
            ::setenv("LC_ALL", m_old.c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(ConsoleTest, CharsetFollowsTheLocaleAndCMeansUtf8)
{
    struct Case {
        const char* locale;
        const char* charset;
    };
    for (const Case& c : {Case{"C", "UTF-8"}, Case{"POSIX", "UTF-8"}, Case{"C.UTF-8", "UTF-8"},
                          Case{"no_SUCH.locale", "UTF-8"}}) {
        SCOPED_TRACE(c.locale);
        ScopedLocaleEnv env(c.locale);
        EXPECT_EQ(platform::ConsoleCharset(), c.charset);
    }
}

TEST(ConsoleTest, ProgramTextReachesAUtf8TerminalUnchanged)
{
    ScopedLocaleEnv env("C.UTF-8");
    // Narrow literals are UTF-8, as u8 literals are.
    EXPECT_EQ(platform::ToConsole("抓取线程停止"), reinterpret_cast<const char*>(u8"抓取线程停止"));
    EXPECT_EQ(platform::FromConsole(reinterpret_cast<const char*>(u8"帖子")), "帖子");
    EXPECT_EQ(platform::ToConsole("http://127.0.0.1/a?b=1"), "http://127.0.0.1/a?b=1");
    // Bytes that are no UTF-8 (typed in another encoding, here GBK's "帖")
    // do not vanish and do not reach the program as they are.
    EXPECT_EQ(platform::FromConsole("a\xFF"
                                    "b"),
              "a?b");
    EXPECT_EQ(platform::FromConsole("\xCC\xFB/x"), "?"
                                                   "?/x");
}

} // namespace
