#pragma once

#include "standin/FormFields.h"
#include "standin/HttpAnswer.h"

#include <cstdint>
#include <string>

namespace standin {

class Context;

// The note server: marks per user and book, fetched "changed after T" and
// pushed as the client's upload text. Every request must carry the
// application's id and key, a user id and that user's sign-in token (the
// form field "token", or a "token" header). Deleted marks stay as tombstones so other devices learn of them.
// A start holds one live mark: a pushed mark is matched by its id, else by its start, and a bookmark
// matched by start alone never takes the place of a text mark (highlight, note...), nor does a
// deletion matched so remove a mark of the other kind.
class NoteServer {
public:
    static constexpr int MaxMarks = 10000;

    explicit NoteServer(Context& context);
    HttpAnswer handle(const std::string& path, const FormFields& fields, const std::string& token);

    // {"code":code,"errMsg":message}, with HTTP 200 as the client expects.
    static HttpAnswer failure(int code, const std::string& message);

private:
    HttpAnswer fetch(std::int64_t uid, const std::string& bookId, const FormFields& fields);
    HttpAnswer push(std::int64_t uid, const std::string& bookId, const FormFields& fields);
    std::string markJson(std::int64_t markId);

    Context& context;
};

}  // namespace standin
