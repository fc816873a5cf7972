/*
 * Checks GetErrorDescription: codes 0, 10, 20, 30 and 40 have their own texts; 5, 41 and -10 share
 * one fallback text.
 */
#include "core/save/ResultCodes.h"

#include <gtest/gtest.h>

namespace {
TEST(ResultCodes, Descriptions)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "操作成功完成"},
        {10, "不是一个合法的Ombrel帖子地址"},
        {20, "无法创建文件"},
        {30, "无法创建文件夹"},
        {5, "没有找到对应的错误描述信息"},
        {-10, "没有找到对应的错误描述信息"},
        {40, "无法写入文件"},
        {41, "没有找到对应的错误描述信息"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetErrorDescription(c.code), c.text) << c.code;
}
} // namespace
