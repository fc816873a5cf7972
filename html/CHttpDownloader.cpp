#include "html/CHttpDownloader.h"

#include "log/CLog.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/net/InternetSession.h"

#include <cstdint>

namespace {
// A picture is copied in reads of this size: one write for most pictures.
constexpr UINT kChunk = 64 * 1024;
constexpr UINT kErrorTextSize = 260;
} // namespace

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

    CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);

    // The host is the text between the second and third "/" of the address,
    // with a port or user part when the address holds one.
    int first = m_url.Find('/');
    int second = first < 0 ? -1 : m_url.Find('/', first + 1);
    int third = second < 0 ? -1 : m_url.Find('/', second + 1);
    if (third < 0) {
        m_reason = "地址不完整";
        session.Close();
        return FALSE;
    }
    CString host = m_url.Mid(second + 1, third - second - 1);

    // Name, colon, one tab, value, CR LF; an empty referer still gives its
    // line. The block goes on the wire as it stands.
    CString headers;
    headers.Format("Host:\t%s\r\n"
                   "Connection:\tkeep-alive\r\n"
                   "Referer:\t%s\r\n"
                   "Accept:\t*/*\r\n"
                   "User-Agent:\tMozilla/4.0 Chrome/9.0.597.107\r\n"
                   "Accept-Language:\tzh-CN,zh;q=0.8\r\n"
                   "Accept-Encoding:\tgzip,deflate,sdch\r\n"
                   "Accept-Charset:\tGBK,utf-8;q=0.7,*;q=0.3\r\n",
                   host.GetString(), m_referer.GetString());

    CInternetException error;
    std::unique_ptr<CHttpFile> reply = session.OpenURL(m_url, 1, INTERNET_FLAG_TRANSFER_ASCII,
                                                       headers, headers.GetLength(), &error);
    if (error.m_dwError != 0) {
        char description[kErrorTextSize] = "";
        error.GetErrorMessage(description, kErrorTextSize);
        m_message.Format("无法下载 %s, 错误码：%d, 错误描述：%s\n", m_url.GetString(),
                         static_cast<int>(error.m_dwError), description);
        m_reason = description;
        Log();
        session.Close();
        return FALSE;
    }
    if (!reply) {
        m_message.Format("无法下载 %s\n", m_url.GetString());
        m_reason = "没有回应";
        Log();
        session.Close();
        return FALSE;
    }

    BOOL result = FALSE;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!reply->QueryInfo(HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_STATUS_CODE, &status, &size,
                          nullptr) ||
        status < 200 || status > 299) {
        m_message.Format("下载%s出错 %d\n", m_url.GetString(), static_cast<int>(status));
        m_reason.Format("HTTP %d", static_cast<int>(status));
        Log();
    } else {
        // Written like a page: to a temporary file beside the final name,
        // renamed over it only once every byte is on the disk. A stop, a
        // kill or a full disk midway leaves the final name as it was.
        CWholeFile file;
        file.SetKeepUnchanged(true);
        if (!file.Open(m_localPath.GetString())) {
            m_message.Format("无法创建图片 %s\n", m_localPath.GetString());
            m_reason = platform::DescribeFileError(file.Error());
            Log();
        } else {
            // Copied read by read; nothing is held in memory.
            char buffer[kChunk];
            bool written = true;
            std::uint64_t size = 0;
            for (;;) {
                UINT count = reply->Read(buffer, kChunk);
                if (count == 0)
                    break;
                if (!file.Write(buffer, count)) {
                    written = false;
                    break;
                }
                size += count;
            }
            DWORD readError = reply->GetReadError();
            if (written && readError == 0 && !file.Commit())
                written = false;
            if (!written || readError != 0) {
                // A half picture is worse than none: the temporary file goes,
                // and the next run fetches the picture again.
                file.Abort();
                if (!written) {
                    m_message.Format("无法写入图片 %s\n", m_localPath.GetString());
                    m_reason = platform::DescribeFileError(file.Error());
                } else {
                    char description[kErrorTextSize] = "";
                    CInternetException(readError).GetErrorMessage(description, kErrorTextSize);
                    m_message.Format("下载%s中断, 错误码：%d, 错误描述：%s\n", m_url.GetString(),
                                     static_cast<int>(readError), description);
                    m_reason = description;
                }
                Log();
            } else {
                m_size = size;
                result = TRUE;
            }
        }
    }

    reply->Close();
    reply.reset();
    session.Close();
    return result;
}
