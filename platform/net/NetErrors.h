// The network error codes the program reports (the numbers its log lines
// carry), what each one means and the few words a status line appends for
// it. Every download, a page or a picture, fails with one of these codes;
// the one table of their texts is here.
//
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr std::uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr std::uint32_t ERROR_INTERNET_INVALID_URL = 12005;
// A scheme other than http or https (the address asked for, or a redirect).
constexpr std::uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr std::uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr std::uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr std::uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr std::uint32_t ERROR_INTERNET_SEC_CERT_ERROR = 12045;
constexpr std::uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr std::uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr std::uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
// The program's own code (the platform has none for it): the body passed the
// size bound of a download.
constexpr std::uint32_t ERROR_HTTP_REPLY_TOO_LARGE = 12900;

namespace platform {
// The description of a network error code; the internal-error text
// for a code without one of its own.
const char* InternetErrorDescription(std::uint32_t error);
// The few words a status line appends to say why a page or a picture
// failed: "HTTP <status>" for a reply with an error status (400 and above,
// error 0), else the short reason of the network error code ("超时",
// "无法解析主机", "连接被拒绝", ...); empty when neither tells anything.
std::string FailureReason(std::uint32_t error, long httpStatus);
} // namespace platform
