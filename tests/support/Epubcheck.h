// Runs the EPUB checker (Debian's epubcheck, a Java program) on a book for
// the tests that write books.
#pragma once

#include <string>

// False with the reason in `why` (worth a GTEST_SKIP) when epubcheck or
// java is not installed; else status is its exit status and report its
// output.
bool RunEpubcheck(const std::string& path, int& status, std::string& report, std::string& why);
