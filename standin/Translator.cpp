/*
 * Checks a signed form request and answers with its text translated word by word from an in-memory
 * glossary. Validation runs from encoding through required fields and app id to the signature, and
 * the first failure decides the error code. Requests and addEntry may run on different threads, so
 * one mutex guards the glossary.
 */
#include "standin/Translator.h"

#include "standin/Context.h"
#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"

#include <cctype>

namespace standin {

namespace {

// Errors travel with HTTP status 200; a client has to look for error_code in the body.
HttpAnswer error(const char* code, const char* message) {
    JsonWriter json;
    json.beginObject().key("error_code").value(code).key("error_msg").value(message).endObject();
    return {200, json.text()};
}

std::string field(const FormFields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The cast matters: isalpha on a negative char is undefined. An apostrophe belongs to the word, so
// "don't" is looked up whole.
bool isWordChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '\''; }

}  // namespace

Translator::Translator(Context& context) : context(context) {
    glossary = {
        {"hello", "你好"}, {"world", "世界"}, {"book", "书"}, {"books", "书"}, {"read", "读"},
        {"reading", "阅读"}, {"reader", "读者"}, {"note", "笔记"}, {"notes", "笔记"}, {"page", "页"},
        {"chapter", "章"}, {"good", "好"}, {"morning", "早上"}, {"night", "夜晚"}, {"time", "时间"},
        {"love", "爱"}, {"light", "光"}, {"water", "水"}, {"moon", "月亮"}, {"sun", "太阳"},
        {"cat", "猫"}, {"dog", "狗"}, {"live", "现场"}, {"manual", "手册"}, {"system", "系统"},
        {"computer", "计算机"}, {"friend", "朋友"}, {"thank", "谢谢"}, {"you", "你"}, {"yes", "是"},
        {"no", "不"}, {"and", "和"}, {"the", ""}, {"a", "一个"},
    };
}

void Translator::addEntry(const std::string& english, const std::string& chinese) {
    std::string key = english;
    // Lookups use lower-case keys, so an entry stored with capitals would not be found. An
    // existing entry is replaced. A key with a space cannot match either, since the text is split
    // there.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(mutex);
    glossary[key] = chinese;
}

std::string Translator::translateText(const std::string& text) {
    // Locks for itself, and std::mutex is not recursive, so a caller must not already hold this
    // mutex.
    std::lock_guard<std::mutex> lock(mutex);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (!isWordChar(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isWordChar(text[end])) ++end;
        const std::string word = text.substr(i, end - i);
        std::string key = word;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto it = glossary.find(key);
        // "Hello, the moon!" becomes "你好,  月亮!": punctuation and spaces are copied, "the" maps to
        // nothing and leaves both its spaces. An unknown word keeps its original capitals.
        out += it == glossary.end() ? word : it->second;
        i = end;
    }
    return out;
}

HttpAnswer Translator::translate(const FormFields& fields) {
    // Runs first because the text is echoed into the JSON reply, which must be valid UTF-8.
    for (const auto& entry : fields)
        if (!JsonDocument::isValidUtf8(entry.second)) return error("54000", "PARAM_NOT_UTF8");
    const std::string appId = field(fields, "appid");
    const std::string text = field(fields, "q");
    const std::string salt = field(fields, "salt");
    if (text.empty() || appId.empty() || salt.empty()) return error("54000", "PARAM_FROM_TO_OR_Q_EMPTY");
    if (!crypto::equalConstantTime(appId, context.options.translateAppId)) return error("52003", "UNAUTHORIZED USER");
    // The order of the parts is fixed by the signature, and the text enters as decoded from the
    // form, before any translation.
    const std::string expected = crypto::md5Hex(appId + text + salt + context.options.translateKey);
    if (!crypto::equalConstantTime(field(fields, "sign"), expected)) return error("54001", "Invalid Sign");
    // The target language is only echoed; the glossary yields Chinese whatever it says.
    const std::string to = field(fields, "to").empty() ? "zh" : field(fields, "to");
    JsonWriter json;
    json.beginObject().key("from").value("en").key("to").value(to).key("trans_result").beginArray();
    json.beginObject().key("src").value(text).key("dst").value(translateText(text)).endObject();
    json.endArray().endObject();
    return {200, json.text()};
}

}  // namespace standin
