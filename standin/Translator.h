#pragma once

#include "standin/FormFields.h"
#include "standin/HttpAnswer.h"

#include <map>
#include <mutex>
#include <string>

namespace standin {

class Context;

// The translation service: checks the request's sign (MD5 of app id, text,
// salt and key) and translates with a small English-Chinese glossary, word by
// word, keeping what it does not know, so answers are the same every time.
class Translator {
public:
    explicit Translator(Context& context);

    HttpAnswer translate(const FormFields& fields);
    void addEntry(const std::string& english, const std::string& chinese);
    std::string translateText(const std::string& text);

private:
    Context& context;
    std::mutex mutex;
    std::map<std::string, std::string> glossary;  // lower-case English word
};

}  // namespace standin
