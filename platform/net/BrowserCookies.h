// Cookies for the HTTP client from outside the program: a Netscape
// cookies.txt (checked here, read by curl's cookie engine) or the cookie
// store of a browser's default profile, read through SQLite from a copy of
// the store, so that a running browser is neither locked nor disturbed.
//
// Firefox: ~/.mozilla/firefox, the profile profiles.ini names as the
// default (its [Install...] Default=, else the [Profile...] with Default=1).
// Chromium and Chrome (~/.config/chromium, ~/.config/google-chrome,
// Default profile): only cookies stored unencrypted are read; values
// encrypted with the desktop keyring's key (or the fixed "v10" key) are
// passed over, and a store with nothing else is an error that says so.
//
// Texts are UTF-8; the problems are one line each, for the terminal. No
// cookie value is ever part of a problem text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::net {

// True for "firefox", "chromium" and "chrome".
bool IsKnownBrowser(const std::string& name);
// True when path names a file that can be read; else false with problem set.
bool CheckCookieFile(const std::string& path, std::string* problem);
// Appends the cookies of browser's default profile (under home; empty: the
// HOME folder) to lines as Netscape cookies.txt lines. False, with problem
// set, when the store cannot be found or read.
bool ReadBrowserCookies(const std::string& browser, std::vector<std::string>& lines,
                        std::string* problem, std::filesystem::path home = {});

} // namespace platform::net
