// Names and folders of saved pages.
#include "core/save/OutputNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The label for the failure message, the input and the expected output.
struct NameCase {
    const char* label;
    const char* in;
    const char* out;
};

TEST(RemoveBadFileChars, RemovesTheNineCharactersAndNothingElse)
{
    // The trail-byte cases check that a 0x5C or 0x7C byte inside a double-byte character is not
    // taken for a backslash or a bar, while a bar standing alone is still removed.
    const NameCase cases[] = {
        {"mixed", "问/答:第*1?页", "问答第1页"},
        {"all nine", "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"only bad", "\\/:*?\"<>|", ""},
        {"runs", "a//b", "ab"},
        {"trail byte 0x5C kept", "誠实", "誠实"},
        {"trail byte 0x7C kept", "亅一|", "亅一"},
        {"dots and blanks pass", " .x. ", " .x. "},
        {"empty", "", ""},
        {"dots", "..", ".."},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(RemoveBadFileChars(c.in), std::string(c.out)) << c.label;
}

TEST(StripSiteSuffix, KeepsTheTextBeforeTheLastSuffix)
{
    // The result is the text before the last suffix. It is empty when there is no suffix, when the
    // suffix starts at byte 0, or when what is left would be "." or "..".
    const NameCase cases[] = {
        {"plain", "标题_Ombrel社区", "标题"},
        {"twice", "A_Ombrel社区B_Ombrel社区", "A_Ombrel社区B"},
        {"board between", "江南旧梦_闲聊茶馆_Ombrel社区", "江南旧梦_闲聊茶馆"},
        {"none", "标题", ""},
        {"at byte 0 only", "_Ombrel社区", ""},
        {"at byte 0 and later", "_Ombrel社区x_Ombrel社区", "_Ombrel社区x"},
        {"suffix in the middle", "a_Ombrel社区 tail", "a"},
        {"empty", "", ""},
        // A folder of "." or ".." would be the save folder or its parent.
        {"dot", "._Ombrel社区", ""},
        {"dot dot", ".._Ombrel社区", ""},
        {"three dots are a name", "..._Ombrel社区", "..."},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(StripSiteSuffix(c.in), std::string(c.out)) << c.label;
}

TEST(CreateFolder, CreatesOneLevelAndAcceptsAnExistingFolder)
{
    TempDir dir;
    std::string base = dir.text().c_str();
    std::string sub = base + "\\标题";
    // Paths use backslashes. CreateFolder makes one level only, so a missing parent makes it fail
    // and is not created along the way.
    EXPECT_TRUE(CreateFolder(sub));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "标题"));
    EXPECT_TRUE(CreateFolder(sub)) << "existing folder";
    EXPECT_TRUE(CreateFolder(base + "\\")) << "save folder plus a backslash";
    EXPECT_FALSE(CreateFolder(base + "\\missing\\child")) << "parent missing";
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

} // namespace
