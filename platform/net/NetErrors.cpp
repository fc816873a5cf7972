/*
 * Maps each network error code to two Chinese texts, a long description and a short reason,
 * through one static table that is searched linearly. Both public functions go through
 * FindErrorText, which falls back to the internal-error row when a code has none of its own.
 * FailureReason looks at the HTTP status first: with error 0, a status of 400 or more becomes
 * "HTTP <status>" and a lower one gives an empty string.
 */
#include "platform/net/NetErrors.h"

namespace {

struct ErrorText {
    std::uint32_t code;
    const char* text;   // the description the log lines carry
    const char* reason; // the few words a failed page's status line ends with
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_INTERNET_TIMEOUT, "操作超时", "超时"},
    {ERROR_INTERNET_INTERNAL_ERROR, "出现了内部错误", "网络错误"},
    {ERROR_INTERNET_INVALID_URL, "URL 无效", "地址无效"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "无法识别 URL 的协议，只能下载 http 和 https 地址",
     "不是 http/https 地址"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "无法解析服务器的名称或地址", "无法解析主机"},
    {ERROR_INTERNET_OPERATION_CANCELLED, "操作已取消", "已取消"},
    {ERROR_INTERNET_CANNOT_CONNECT, "无法与服务器建立连接", "连接被拒绝"},
    {ERROR_INTERNET_CONNECTION_ABORTED, "与服务器的连接意外终止", "连接中断"},
    {ERROR_INTERNET_CONNECTION_RESET, "与服务器的连接被重置", "连接被重置"},
    {ERROR_INTERNET_SEC_CERT_ERROR, "服务器的安全证书无效", "证书无效"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "服务器返回的响应无效", "服务器回复无效"},
    {ERROR_HTTP_REDIRECT_FAILED, "重定向失败（次数过多）", "重定向次数过多"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "安全通道出错", "安全连接失败"},
    {ERROR_HTTP_REPLY_TOO_LARGE, "文件超过了下载的大小上限", "超过下载大小上限"},
};

// The lookup is a linear scan. An unknown code, such as 12999, matches no row and gets the
// ERROR_INTERNET_INTERNAL_ERROR row instead, so nullptr comes back only if that row is missing
// from the table.
const ErrorText* FindErrorText(std::uint32_t error)
{
    for (const ErrorText& row : kErrorTexts) {
        if (row.code == error)
            return &row;
    }
    for (const ErrorText& row : kErrorTexts) {
        if (row.code == ERROR_INTERNET_INTERNAL_ERROR)
            return &row;
    }
    return nullptr;
}

} // namespace

namespace platform {

const char* InternetErrorDescription(std::uint32_t error)
{
    const ErrorText* row = FindErrorText(error);
    return row != nullptr ? row->text : "";
}

std::string FailureReason(std::uint32_t error, long httpStatus)
{
    // For example, error 0 with status 404 gives "HTTP 404", and error 0 with status 200 gives an
    // empty string. A nonzero error ignores the status and takes its reason from the table.
    if (error == 0 && httpStatus >= 400) {
        std::string reason = "HTTP ";
        reason += std::to_string(httpStatus);
        return reason;
    }
    if (error == 0)
        return {};
    const ErrorText* row = FindErrorText(error);
    return row != nullptr ? row->reason : "";
}

} // namespace platform
