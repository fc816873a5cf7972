// The targets of the relative links (href="...") of a saved HTML text,
// percent-decoded: saved pages link their neighbours by UTF-8 file names
// written percent-encoded. Links with a scheme ("://") are left out.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace support {

inline std::vector<std::string> RelativeLinkTargets(const std::string& html)
{
    std::vector<std::string> out;
    const std::regex href("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href);
         it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        if (target.find("://") != std::string::npos)
            continue;
        std::string decoded;
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (target[i] == '%' && i + 2 < target.size()) {
                decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += target[i];
            }
        }
        out.push_back(decoded);
    }
    return out;
}

} // namespace support
