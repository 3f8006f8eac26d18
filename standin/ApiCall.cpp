/*
 * Gives the handlers typed access to one request: values from the body's "param" object and the
 * user behind its token. The getters throw an ApiError, so handlers need no checks of their own
 * for missing values.
 */
#include "standin/ApiCall.h"

#include "standin/ApiCodes.h"
#include "standin/ApiError.h"
#include "standin/Context.h"
#include "standin/JsonDocument.h"

#include <cjson/cJSON.h>

namespace standin {

// The JSON tree is only pointed to, so root must outlive the call object.
ApiCall::ApiCall(Context& context, const cJSON* root, std::string token)
    : context(context), body(root), params(JsonDocument::member(root, "param")), tokenHeader(std::move(token)) {}

bool ApiCall::has(const char* name) const { return JsonDocument::member(params, name) != nullptr; }

// Throws for a missing name; handlers ask has() first when a parameter is optional.
std::string ApiCall::text(const char* name) const {
    const auto value = JsonDocument::text(params, name);
    if (!value) throw ApiError(api::BadInput, std::string("参数错误: ") + name);
    return *value;
}

std::int64_t ApiCall::integer(const char* name) const {
    const auto value = JsonDocument::integer(params, name);
    if (!value) throw ApiError(api::BadInput, std::string("参数错误: ") + name);
    return *value;
}

std::int64_t ApiCall::user() const {
    // An id of 0 means no user, so it counts as signed out.
    if (const std::int64_t uid = context.userOfToken(tokenHeader)) return uid;
    throw ApiError(api::SignedOut, "登录已失效，请重新登录");
}

}  // namespace standin
