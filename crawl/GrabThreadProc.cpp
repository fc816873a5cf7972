#include "crawl/GrabThreadProc.h"

#include "config/CGrabConfig.h"
#include "crawl/GrabHost.h"
#include "html/CHtmlParse.h"
#include "html/CHttpDownloader.h"
#include "log/CLog.h"
#include "output/ResultCodes.h"
#include "parse/COmbrelParse.h"
#include "platform/net/InternetSession.h"

#include <new>
#include <set>
#include <string>

std::atomic<bool> g_stopGrab{false};

namespace {

// The pictures of one handled page, downloaded one by one into the page's
// "image" folder; the page's own address is the referer. Stops between
// pictures when the user asks to stop. Status lines go through `line`, the
// thread's one text buffer.
void DownloadPictures(COmbrelParse& parser, CGrabHost& host, CString& line)
{
    const int count = parser.m_arrPictures.GetSize();
    const CGrabConfig* config = parser.m_pConfig;
    if (config != nullptr && config->m_bDwImage && !config->m_bOnlyText && count > 0) {
        parser.CreatePictureFolder();
        for (int j = 0; j < count; ++j) {
            if (g_stopGrab)
                break;
            const CString& address = parser.m_arrPictures[j];
            CString localPath = GetPictureLocalPath(&parser, address, TRUE);
            CHttpDownloader downloader;
            downloader.SetRequest(address, localPath, parser.m_strPageUrl);
            line.Format("-->正在抓取该分页包含的图片: %s", address.GetString());
            host.AddStatus(line);
            BOOL fetched = downloader.Download();
            host.AddStatus(fetched ? "-->图片抓取完毕" : "-->图片抓取失败");
        }
    }
    parser.m_arrPictures.RemoveAll();
}

// Runs one task from its address to the thread's last page. Returns false
// when the task ended in failure.
bool RunTask(CGrabHost& host, const CString& taskAddress, COmbrelParse& parser, CString& line)
{
    // The next load's address (ANSI). The document host borrows it through
    // the request until ReleaseDocument of the page loaded from it.
    CString address = taskAddress;
    HtmlLoadRequest request{host.m_pFactory, address.GetString(), "1"};
    bool firstPagePending = true;
    bool singlePage = false;
    int startPage = 0;
    int lastResult = 0;
    // Addresses already handled as ordinary pages of this task: a page
    // whose next link leads back to one of them ends the walk instead of
    // going round for ever.
    std::set<std::string> walked;

    line.Format("正在尝试抓取帖子：%s", taskAddress.GetString());
    host.AddStatus(line);

    for (;;) {
        parser.m_nStarterPosts = 0;
        request.url = address.GetString();
        HRESULT created = request.factory != nullptr ? parser.CreateDocument(request) : E_FAIL;
        if (FAILED(created)) {
            host.AddStatus("抓取引擎初始化失败,可能需要重新启动程序");
            parser.ReleaseDocument(); // whatever CreateDocument had set up
            return false;
        }
        const bool detourPage = parser.m_bDetour != FALSE;
        parser.Run();

        // A load that never reached ProcessDocument (refused, unknown host,
        // time-out, unsupported or over-long address) left every member as
        // the previous page set it; it ends the task here, once, naming
        // the address that failed.
        if (!parser.DocumentProcessed()) {
            line.Format("无法打开帖子页面：%s，抓取失败", address.GetString());
            host.AddStatus(line);
            parser.ReleaseDocument();
            return false;
        }

        const int result = parser.m_nResult;
        parser.m_nResult = 0;
        lastResult = result;
        if (result != 0) {
            CString description = GetErrorDescription(result);
            line.Format("分析帖子%s时发生错误，抓取失败。错误码： %d，错误描述：%s",
                        taskAddress.GetString(), result, description.GetString());
            host.AddStatus(line);
            // The page's connections still hold the parser: give them back.
            parser.ReleaseDocument();
            return false;
        }

        if (firstPagePending) {
            const char* analysing = "正在分析和获取帖子分页等相关数据...";
            host.AddStatus(analysing);
            host.SetStatusText(analysing);
            host.ShowProgress(true);
            host.SetProgressPos(0);
            // The progress range is a 16-bit value.
            host.SetProgressRange(0, static_cast<WORD>(parser.m_nLastPage - parser.m_nCurPage));
            firstPagePending = false;
            singlePage = true;
            startPage = parser.m_nCurPage;
            request.firstLoad = "0";
        } else if (!parser.m_strOutPath.IsEmpty()) {
            host.SetProgressPos(parser.m_nCurPage - startPage);
            line.Format("抓取第 %d 页: %s", parser.m_nCurPage, parser.m_strOutPath.GetString());
            host.AddStatus(line);
            line.Format("该帖子总共 %d 页，需要抓取 %d 页，正在抓取第 %d 页...", parser.m_nLastPage,
                        parser.m_nLastPage - startPage + 1, parser.m_nCurPage);
            host.SetStatusText(line);
            singlePage = false;
        }

        CString next;
        if (parser.m_bDetour) {
            // The first-poster detour: the thread's first page next.
            next = parser.m_strFirstPageUrl;
        } else {
            DownloadPictures(parser, host, line);
            if (parser.m_pConfig->m_bSkipWithoutLz && parser.m_pConfig->m_bOnlyLz &&
                parser.m_nStarterPosts == 0) {
                line.Format("第 %d 页楼主没有发言，自动删除", parser.m_nCurPage);
                host.AddStatus(line);
            }
            next = parser.m_strNextUrl;
            if (!detourPage)
                walked.insert(address.str());
        }

        parser.ReleaseDocument();
        address = next;

        const bool detour = parser.m_bDetour != FALSE;
        const bool goesBack = !detour && walked.count(address.str()) != 0;
        if (!(detour || (!g_stopGrab && !parser.m_strNextUrl.IsEmpty() && !goesBack)))
            break;
    }

    if (singlePage && !g_stopGrab && lastResult == 0) {
        if (parser.m_strOutPath.IsEmpty()) {
            host.AddStatus("提供了一个无效的帖子地址，抓取失败");
            return false;
        }
        line.Format("仅一页需要抓取,第 %d 页抓取完毕：%s", parser.m_nCurPage,
                    parser.m_strOutPath.GetString());
        host.AddStatus(line);
    }
    return true;
}

} // namespace

DWORD GrabThreadProc(void* param)
{
    if (param == nullptr) {
        g_log.Write("抓取线程没有提供参数，停止抓取\n");
        return 0;
    }
    auto* config = static_cast<CGrabConfig*>(param);
    CGrabHost* host = config->m_pDlg;
    if (host == nullptr) {
        // Nobody to report to or to tell that the run is over.
        g_log.Write("抓取线程没有提供参数，停止抓取\n");
        return 0;
    }

    // The thread's one text buffer for every status line (ANSI).
    CString line;
    const int count = host->m_arrTasks.GetSize();
    for (int i = 0; i < count; ++i) {
        if (g_stopGrab)
            break;
        COmbrelParse* parser = new (std::nothrow) COmbrelParse;
        if (parser == nullptr)
            break;
        // The front end's record of the run is the one handed over as the
        // parameter; either serves when the other is missing.
        parser->m_pConfig = host->m_pConfig != nullptr ? host->m_pConfig : config;
        const CString task = host->m_arrTasks[i];
        bool ok = RunTask(*host, task, *parser, line);
        parser->m_pConfig = nullptr;
        parser->Release();
        if (!ok)
            host->OnTaskFailed();
    }

    // Nothing is downloaded between runs: the kept connections go now.
    platform::CloseIdleConnections();
    host->PostGrabDone();
    return 0;
}
