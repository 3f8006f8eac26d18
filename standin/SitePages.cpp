/*
 * Picks a fixed page by exact path and wraps its title and body in one shared HTML frame; a path
 * that matches none gets the same frame with status 404. It keeps no state between calls.
 */
#include "standin/SitePages.h"

namespace standin {

namespace {

// Title and body go in unescaped, so callers must pass text that is already valid HTML.
HttpAnswer html(int status, const std::string& title, const std::string& body) {
    return {status,
            "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title
                + "</title></head>\n<body><h1>" + title + "</h1>\n" + body + "\n</body></html>\n",
            "text/html; charset=utf-8"};
}

}  // namespace

HttpAnswer SitePages::page(const std::string& path, const std::string& type) {
    if (path.empty() || path == "/" || path == "/index.html")
        return html(200, "Lumenary", "<p>一个安静的电子书阅读器：本地与云端书架、笔记与思维导图。</p>");
    if (path == "/books.html")
        return html(200, "书城", "<p>这里将列出可以添加到书架的图书。</p>");
    if (path == "/cloud_storage.html")
        return html(200, "云空间", "<p>每位用户注册即得 1G 云空间，每日签到再得 10M。</p>");
    if (path == "/log.html") {
        // A value other than "win", an empty one included, shows the Mac log.
        const std::string system = type == "win" ? "Windows" : "Mac";
        return html(200, "更新日志（" + system + "）", "<ul><li>v3.1.0：书架同步与笔记同步。</li></ul>");
    }
    if (path == "/xiazai.html")
        return html(200, "下载", "<p>请从项目的发布页面下载最新版本。</p>");
    return html(404, "页面不存在", "<p>没有这个页面。</p>");
}

}  // namespace standin
