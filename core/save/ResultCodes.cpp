/*
 * Maps a page result code to its Chinese description by scanning a small fixed table in order; any
 * code not in it gets one fallback text.
 */
#include "core/save/ResultCodes.h"

namespace {
struct CodeText {
    int code;
    const char* text;
};
} // namespace

std::string GetErrorDescription(int code)
{
    static const CodeText table[] = {
        {ERR_SUCCESS, "操作成功完成"},     {ERR_INVALID_URL, "不是一个合法的Ombrel帖子地址"},
        {ERR_CREATE_FILE, "无法创建文件"}, {ERR_CREATE_DIR, "无法创建文件夹"},
        {ERR_WRITE_FILE, "无法写入文件"},
    };
    for (const CodeText& row : table) {
        if (row.code == code)
            return std::string(row.text);
    }
    // Reached for every code outside the table, negatives included.
    return std::string("没有找到对应的错误描述信息");
}
