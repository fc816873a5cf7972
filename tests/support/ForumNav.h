// The navigation block of a forum thread page, as the forum writes it above
// and below the posts: 首页 / 上一页, the page numbers with the current one
// emphasised, 下一页, "共 N 页", 末页, and the jump form at the top. Shared
// by the fixture forum of the tests and the benchmarks' page generator.
// UTF-8, like every narrow literal: the callers encode the page as the forum
// does.
#pragma once

#include <functional>
#include <string>

namespace forum {

// href: the relative address of page p, as the forum writes it. window:
// the page numbers shown before and after the current one (the forum's
// window is 4 before, 5 after); a negative window shows every page.
inline std::string NavBlock(const std::function<std::string(int)>& href, int page, int last,
                            bool top, int before = -1, int after = -1)
{
    std::string nav =
        std::string("<DIV class=pages id=") + (top ? "pageDivTop" : "pageDivBottom") + ">\n";
    if (page > 1) {
        nav += "<A href=\"" + href(1) + "\">首页</A> ";
        nav += "<A href=\"" + href(page - 1) + "\">上一页</A> ";
    }
    const int from = before < 0 || page - before < 1 ? 1 : page - before;
    const int to = after < 0 || page + after > last ? last : page + after;
    for (int p = from; p <= to; ++p) {
        if (p == page)
            nav += "<EM class=current>" + std::to_string(p) + "</EM> ";
        else
            nav += "<A href=\"" + href(p) + "\">" + std::to_string(p) + "</A> ";
    }
    if (page < last)
        nav += "<A href=\"" + href(page + 1) + "\">下一页</A> ";
    nav += "<SPAN>共 " + std::to_string(last) + " 页</SPAN>";
    if (page < last)
        nav += " <A href=\"" + href(last) + "\">末页</A>";
    if (top)
        nav += "\n<FORM action=/jump method=get>跳到<INPUT name=p size=3>页<INPUT type=submit "
               "value=确定></FORM>";
    nav += "\n</DIV>\n";
    return nav;
}

} // namespace forum
