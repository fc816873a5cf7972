/*
 * Answers questions about the user's folders using the environment and the file system: the home
 * and current folders, whether a path is a folder or a regular file, making a folder with its
 * parents, and reading a small file. Each path goes through ToPosixPath before any system call.
 * Reading goes through ReadRegularFile, which follows links and applies the saved-file size bound.
 */
#include "platform/files/UserFolders.h"

#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The path for the system calls ('/').
std::string Posix(const std::string& path)
{
    return ToPosixPath(path.c_str());
}

} // namespace

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home;
    // A HOME that is set but empty counts as unset. In that case the account entry is looked up
    // with a 16 KiB buffer, and if that lookup fails too the result is empty.
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
        home = env;
    } else {
        std::vector<char> buf(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    // Trailing slashes are removed but a lone root stays: "/home/u//" becomes "/home/u", while "/"
    // stays "/".
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

std::string CurrentFolder()
{
    std::vector<char> buf(PATH_MAX + 1);
    if (::getcwd(buf.data(), buf.size()) == nullptr)
        return std::string();
    return std::string(buf.data());
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(Posix(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(Posix(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateFolderTree(const std::string& path)
{
    std::string p = Posix(path);
    if (p.empty())
        return false;
    // Every prefix that ends before a '/', then the whole path.
    for (std::size_t slash = p.find('/', 1); slash != std::string::npos;
         slash = p.find('/', slash + 1)) {
        // For "/a/b/c" the prefixes are "/a" and "/a/b". Starting the search at index 1 skips the
        // empty prefix before a leading '/'.
        std::string prefix = p.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            break; // the last mkdir below reports the real fault
    }
    if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    // mkdir also reports EEXIST when a file holds the name, so the folder itself is checked before
    // returning true.
    return FolderExists(path);
}

bool FolderIsWritable(const std::string& path)
{
    // X_OK is required alongside W_OK because creating a file needs search permission on the
    // folder as well as write permission.
    return FolderExists(path) && ::access(Posix(path).c_str(), W_OK | X_OK) == 0;
}

bool ReadSmallFile(const std::string& path, std::string& bytes)
{
    return ReadRegularFile(Posix(path), bytes, kMaxSavedFileBytes, Links::Follow);
}

} // namespace platform
