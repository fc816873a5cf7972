#include "core/crawl/CHttpDownloader.h"

#include "core/log/CLog.h"
#include "platform/files/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
#include "platform/text/Printf.h"

void CHttpDownloader::SetRequest(std::string url, std::string localPath, std::string referer)
{
    m_url = url;
    m_localPath = localPath;
    m_referer = referer;
}

void CHttpDownloader::Log()
{
    if (!m_bLogLater)
        LogString(m_message);
}

BOOL CHttpDownloader::Download()
{
    m_message.clear();
    m_reason.clear();
    m_size = 0;
    if (m_localPath.empty() || m_url.empty()) {
        m_reason = "没有地址或文件名";
        return FALSE;
    }
    // The Host line names the text between the second and third "/" of the
    // address: an address without a third one is not asked for.
    const std::size_t first = m_url.find('/');
    const std::size_t second = first == std::string::npos ? first : m_url.find('/', first + 1);
    if (second == std::string::npos || m_url.find('/', second + 1) == std::string::npos) {
        m_reason = "地址不完整";
        return FALSE;
    }

    platform::net::Request request;
    request.kind = platform::net::Request::Kind::Picture;
    request.url = m_url;
    request.referer = m_referer;
    request.file = platform::ToPosixPath(m_localPath.c_str());
    request.stop = m_stop;
    request.onRetry = m_onRetry;
    request.onProgress = m_onProgress;
    const platform::net::Result result = platform::net::Fetch(request);
    if (result.ok) {
        m_size = result.size;
        return TRUE;
    }

    using FileStep = platform::net::Result::FileStep;
    const bool replied = result.status >= 200 && result.status <= 299;
    const int error = static_cast<int>(result.error);
    if (result.error != 0 && !replied) {
        // No reply to take: refused, unknown host, time-out, a scheme other
        // than http or https, too many redirects.
        const char* description = platform::InternetErrorDescription(result.error);
        m_message = text::Printf("无法下载 %s, 错误码：%d, 错误描述：%s\n", m_url.c_str(), error,
                                 description);
        m_reason = description;
    } else if (!replied) {
        m_message = text::Printf("下载%s出错 %d\n", m_url.c_str(), static_cast<int>(result.status));
        m_reason = text::Printf("HTTP %d", static_cast<int>(result.status));
    } else if (result.fileFailed == FileStep::Create) {
        m_message = text::Printf("无法创建图片 %s\n", m_localPath.c_str());
        m_reason = result.reason.c_str();
    } else if (result.fileFailed == FileStep::Write) {
        m_message = text::Printf("无法写入图片 %s\n", m_localPath.c_str());
        m_reason = result.reason.c_str();
    } else {
        // The body ended early: a stall, a reset, a body shorter than
        // announced, the size or time bound, a stop. A half picture is worse
        // than none: the earlier file stays, and the next run fetches the
        // picture again.
        const char* description = platform::InternetErrorDescription(result.error);
        m_message = text::Printf("下载%s中断, 错误码：%d, 错误描述：%s\n", m_url.c_str(), error,
                                 description);
        m_reason = description;
    }
    Log();
    return FALSE;
}
