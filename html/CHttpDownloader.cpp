#include "html/CHttpDownloader.h"

#include "log/CLog.h"
#include "platform/files/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"

void CHttpDownloader::SetRequest(CString url, CString localPath, CString referer)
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
    m_message.Empty();
    m_reason.Empty();
    m_size = 0;
    if (m_localPath.IsEmpty() || m_url.IsEmpty()) {
        m_reason = "没有地址或文件名";
        return FALSE;
    }
    // The Host line names the text between the second and third "/" of the
    // address: an address without a third one is not asked for.
    int first = m_url.Find('/');
    int second = first < 0 ? -1 : m_url.Find('/', first + 1);
    if (second < 0 || m_url.Find('/', second + 1) < 0) {
        m_reason = "地址不完整";
        return FALSE;
    }

    platform::net::Request request;
    request.kind = platform::net::Request::Kind::Picture;
    request.url = m_url.str();
    request.referer = m_referer.str();
    request.file = platform::ToPosixPath(m_localPath.GetString());
    request.stop = m_stop;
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
        m_message.Format("无法下载 %s, 错误码：%d, 错误描述：%s\n", m_url.GetString(), error,
                         description);
        m_reason = description;
    } else if (!replied) {
        m_message.Format("下载%s出错 %d\n", m_url.GetString(), static_cast<int>(result.status));
        m_reason.Format("HTTP %d", static_cast<int>(result.status));
    } else if (result.fileFailed == FileStep::Create) {
        m_message.Format("无法创建图片 %s\n", m_localPath.GetString());
        m_reason = result.reason.c_str();
    } else if (result.fileFailed == FileStep::Write) {
        m_message.Format("无法写入图片 %s\n", m_localPath.GetString());
        m_reason = result.reason.c_str();
    } else {
        // The body ended early: a stall, a reset, a body shorter than
        // announced, the size or time bound, a stop. A half picture is worse
        // than none: the earlier file stays, and the next run fetches the
        // picture again.
        const char* description = platform::InternetErrorDescription(result.error);
        m_message.Format("下载%s中断, 错误码：%d, 错误描述：%s\n", m_url.GetString(), error,
                         description);
        m_reason = description;
    }
    Log();
    return FALSE;
}
