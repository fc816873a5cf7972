// Splitting an address into its parts, as the system's code asks of the
// internet functions. Addresses are UTF-8 text.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/net/NetErrors.h"

using INTERNET_SCHEME = int;
constexpr INTERNET_SCHEME INTERNET_SCHEME_UNKNOWN = -1; // cannot be split
constexpr INTERNET_SCHEME INTERNET_SCHEME_DEFAULT = 0;  // splittable, scheme not one below
constexpr INTERNET_SCHEME INTERNET_SCHEME_FTP = 1;
constexpr INTERNET_SCHEME INTERNET_SCHEME_GOPHER = 2;
constexpr INTERNET_SCHEME INTERNET_SCHEME_HTTP = 3;
constexpr INTERNET_SCHEME INTERNET_SCHEME_HTTPS = 4;
constexpr INTERNET_SCHEME INTERNET_SCHEME_FILE = 5;
constexpr INTERNET_SCHEME INTERNET_SCHEME_NEWS = 6;
constexpr INTERNET_SCHEME INTERNET_SCHEME_MAILTO = 7;
constexpr INTERNET_SCHEME INTERNET_SCHEME_SOCKS = 8;

using INTERNET_PORT = WORD;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;

// The size the system's code writes into dwStructSize (the record's size on
// the platform it was written for); any value at least this large is taken.
constexpr DWORD URL_COMPONENTS_SIZE = 60;

// For each part: length 0 = not wanted; pointer null with a non-zero length
// = point into the address (length set to the part's length); pointer set =
// copy into that buffer of `length` bytes (NUL-terminated; the length then
// holds the part's length without the NUL).
struct URL_COMPONENTS {
    DWORD dwStructSize;
    char* lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    char* lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    char* lpszUserName;
    DWORD dwUserNameLength;
    char* lpszPassword;
    DWORD dwPasswordLength;
    char* lpszUrlPath;
    DWORD dwUrlPathLength;
    char* lpszExtraInfo; // query and fragment, with their leading ? or #
    DWORD dwExtraInfoLength;
};

// Last-error codes of InternetCrackUrlA: this one, ERROR_INTERNET_INVALID_URL
// and ERROR_INTERNET_UNRECOGNIZED_SCHEME (NetErrors.h).
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// Splits url (length 0 = NUL-terminated). flags are ignored. Fails
// (FALSE, last error set) for an address without a scheme - a local path such
// as "C:\dir\page.html" or "/tmp/page.html" - and for a network scheme
// without "//" and host. Known schemes set nScheme 1..8; any other
// well-formed scheme sets 0.
BOOL InternetCrackUrlA(const char* url, DWORD length, DWORD flags, URL_COMPONENTS* parts);
