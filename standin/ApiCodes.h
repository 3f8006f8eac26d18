#pragma once

// The API server's "statusCode" values. 900 and 905 are the clients'; the rest
// are this server's own, each with the message the client shows.
namespace standin::api {

constexpr int Success = 900;
constexpr int BadInput = 901;          // "参数错误"
constexpr int BadSign = 902;           // "签名错误"
constexpr int SignedOut = 905;         // "登录已失效，请重新登录"
constexpr int WrongSmsCode = 906;      // "验证码错误"
constexpr int SmsExpired = 907;        // "验证码已失效，请重新获取"
constexpr int TooManyTries = 908;      // "验证码错误次数过多，请重新获取"
constexpr int TooOften = 909;          // "发送过于频繁，请稍后再试"
constexpr int PhoneTaken = 910;        // "手机号已注册"
constexpr int WrongLogin = 911;        // "手机号或密码错误"
constexpr int NotFound = 912;          // "数据不存在"
constexpr int SpaceFull = 913;         // "云空间不足"
constexpr int BadObject = 914;         // "文件不存在或大小不符"
constexpr int TooManySignIns = 915;    // "密码错误次数过多，请稍后再试"
constexpr int BadName = 400;           // "文件名不合法"
constexpr int Forbidden = 403;         // "无权访问"
constexpr int UnknownPath = 404;       // "接口不存在"
constexpr int TooLarge = 413;          // "请求过大"

}  // namespace standin::api
