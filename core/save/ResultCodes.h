// Result codes of a processed page and their Chinese descriptions.
#pragma once

#include <string>
#include <vector>

constexpr int ERR_SUCCESS = 0;
constexpr int ERR_INVALID_URL = 10;
constexpr int ERR_CREATE_FILE = 20;
constexpr int ERR_CREATE_DIR = 30;
// The page file could not be written whole (disk full, quota, permission).
constexpr int ERR_WRITE_FILE = 40;

std::string GetErrorDescription(int code);
