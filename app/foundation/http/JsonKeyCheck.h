#pragma once

#include <QByteArray>

// Finds an object in JSON text that names the same key twice. Such text is
// refused before QJsonDocument sees it: a repeated key is ambiguous (two
// readers may take different values), and Qt 5.15 leaks the first value when
// it is an object.
class JsonKeyCheck {
public:
    // True when some object repeats a key (compared after unescaping, as the
    // parser compares them). Text that is not JSON gives false: the parser
    // refuses it itself.
    static bool hasRepeatedKey(const QByteArray& json);
};
