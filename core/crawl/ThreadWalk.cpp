#include "core/crawl/ThreadWalk.h"

#include "core/crawl/PageLoad.h"
#include "core/forum/GbkRules.h"
#include "core/forum/ReadPage.h"
#include "platform/text/CodePage.h"

ThreadWalk::ThreadWalk(PageWriter& writer, const std::string& start, std::string starter,
                       std::stop_token stop, bool firstLoad)
    : m_writer(writer), m_address(start), m_stop(std::move(stop)), m_firstLoad(firstLoad)
{
    m_names.starter = forum::gbk::NameFromUtf8(starter);
    m_thread.starter = std::move(starter);
}

ThreadWalk::Load ThreadWalk::LoadPage()
{
    m_saved = SavedPage();
    m_failureReason.clear();
    m_thread.starterPosts = 0;
    m_detourPage = m_detour;

    const int expected = m_detour ? 1 : m_firstLoad ? 0 : m_thread.currentPage + 1;
    const crawl::LoadedPage loaded =
        crawl::LoadPage(m_address, m_stop, &m_ahead, RetryListenerFor(expected, m_address),
                        ProgressListenerFor(m_address));
    m_looksLikeLogin = loaded.looksLikeLogin;
    if (!loaded.tree) {
        m_failureReason = loaded.failureReason;
        return Load::NotLoaded;
    }
    const bool firstLoad = m_firstLoad;
    m_firstLoad = false;

    const CGrabConfig& config = m_writer.Settings();
    const forum::ReadSettings settings = m_writer.ReadSettings();
    const forum::ReadContext context = m_names;
    const auto learn = [this](const forum::ForumPage& page) {
        if (page.starter != m_names.starter)
            m_thread.starter = forum::gbk::NameToUtf8(page.starter);
        if (page.pageAuthor != m_names.pageAuthor)
            m_thread.pageAuthor = forum::gbk::NameToUtf8(page.pageAuthor);
        m_names = {page.starter, page.pageAuthor};
        m_thread.starterPosts = page.starterPosts;
    };

    if (m_detour) {
        // The thread's first page, loaded only to learn who started the
        // thread; its navigation is not read, so the page numbers and the
        // next address still describe the page the task started on.
        m_detour = false;
        learn(forum::ReadFirstAuthor(*loaded.tree, settings, context));
        return Load::Processed;
    }

    const forum::ForumPage page = forum::ReadPage(*loaded.tree, settings, context);
    // What the navigation does not say stays as earlier pages said it.
    m_thread.nextUrl = codepage::WideToUtf8(page.nav.next);
    m_thread.numbered = false;
    if (page.nav.current) {
        m_thread.currentPage = *page.nav.current;
        m_thread.numbered = m_thread.currentPage > 0;
    }
    if (page.nav.last)
        m_thread.lastPage = *page.nav.last;
    if (page.nav.firstPage)
        m_thread.firstPageUrl = codepage::WideToUtf8(*page.nav.firstPage);
    m_thread.pageUrl = m_address;
    if (m_thread.firstPageUrl.empty())
        m_thread.firstPageUrl = m_thread.pageUrl;
    if (m_thread.lastPage < m_thread.currentPage)
        m_thread.lastPage = m_thread.currentPage;

    if (firstLoad && m_thread.currentPage != 1 && config.m_bOnlyLz && m_thread.starter.empty()) {
        // Only the starter's posts are wanted, the task starts beyond page 1
        // and nobody told us the starter (a thread's record does): learn the
        // starter from page 1 first, then come back to this page.
        m_detour = true;
        m_thread.nextUrl = m_thread.pageUrl;
        return Load::Processed;
    }
    if (m_aheadFromNavigation)
        FetchNextEarly();
    m_saved = m_writer.Write(page, m_thread.currentPage, m_thread.numbered);
    learn(page);
    return Load::Processed;
}

void ThreadWalk::TakePictures(const PictureFetch& fetch)
{
    if (m_detour)
        return;
    const CGrabConfig& config = m_writer.Settings();
    if (config.m_bDwImage && !config.m_bOnlyText && !m_saved.pictures.empty()) {
        m_writer.CreatePictureFolder();
        for (const std::string& address : m_saved.pictures) {
            if (m_stop.stop_requested())
                break;
            fetch(address, m_writer.PictureTarget(address));
        }
    }
    m_saved.pictures.clear();
}

std::string ThreadWalk::NextAddress() const
{
    if (m_detour)
        return m_thread.firstPageUrl;
    const std::string& next = m_thread.nextUrl;
    if (m_stop.stop_requested() || next.empty() || (!m_detourPage && next == m_address) ||
        m_walked.count(next) != 0)
        return std::string();
    // The page the run asked to end at, or one beyond it, ends the walk; the
    // detour's way back to the page it interrupted is no step forward.
    const int untilPage = m_writer.Settings().m_nUntilPage;
    if (!m_detourPage && untilPage > 0 && m_thread.currentPage >= untilPage)
        return std::string();
    return next;
}

crawl::PageRetryListener ThreadWalk::RetryListenerFor(int page, const std::string& address) const
{
    if (!m_onRetry)
        return {};
    return [this, page, address](const platform::net::RetryNotice& notice) {
        m_onRetry(page, address, notice);
    };
}

crawl::PageProgressListener ThreadWalk::ProgressListenerFor(const std::string& address) const
{
    if (!m_onProgress)
        return {};
    // A copy of the listener: a fetch ahead may outlive nothing of the
    // walk's but what it holds.
    return [listener = m_onProgress, address](std::uint64_t bytes) { listener(address, bytes); };
}

void ThreadWalk::FetchNextEarly()
{
    const std::string next = NextAddress();
    if (next.empty() || (m_ahead.fetch && m_ahead.address == next))
        return;
    m_ahead = crawl::FetchPageAhead(next, m_stop,
                                    RetryListenerFor(m_detour ? 1 : m_thread.currentPage + 1, next),
                                    ProgressListenerFor(next));
}

bool ThreadWalk::Advance()
{
    const bool detour = m_detour;
    const std::string next = NextAddress();
    if (!detour && !m_detourPage)
        m_walked.insert(m_address);
    m_address = next;
    return detour || !next.empty();
}
