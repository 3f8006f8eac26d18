/*
 * Turns the core's log calls into Qt debug messages. The print overloads convert their text from
 * UTF-8 and pass it to one of the two write helpers, or straight to the stream when there is no
 * tag. A message goes out when the temporary stream dies at the end of the statement.
 */
#include "app/foundation/hook/QTLog.h"

#include <QDebug>
#include <QMessageLogger>
#include <QString>

namespace {

// Category "default" without file and line: the core's tag says where a line comes from.
QDebug debug() { return QMessageLogger(nullptr, 0, nullptr).debug(); }

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Tag and message quoted by the debug stream, six blanks apart.
void write(const std::string& tag, const QString& message) { debug() << text(tag) << "    " << message; }

// Tag a, message b and number 3 come out as "a", six blanks, "b", five blanks and 3, since the
// stream adds a blank between items.
void write(const std::string& tag, const QString& message, int number) {
    debug() << text(tag) << "    " << message << "   " << number;
}

}  // namespace

void QTLog::print(const std::string& tag, const std::string& message) const { write(tag, text(message)); }

void QTLog::print(std::string& tag, std::string& message) const { write(tag, text(message)); }

void QTLog::print(const std::string& tag, std::string& message) const { write(tag, text(message)); }

void QTLog::print(std::string& tag, const std::string& message) const { write(tag, text(message)); }

// The message must end in a zero byte; a null pointer gives an empty text.
void QTLog::print(std::string& tag, char* message) const { write(tag, QString::fromUtf8(message)); }

void QTLog::print(std::string& tag, char* message, int number) const {
    write(tag, QString::fromUtf8(message), number);
}

void QTLog::print(std::string& tag, const std::string& message, int number) const {
    write(tag, text(message), number);
}

void QTLog::print(std::string& tag, std::string& message, int number) const { write(tag, text(message), number); }

void QTLog::print(const std::string& message) const { debug() << text(message); }

void QTLog::print(std::string& message) const { debug() << text(message); }
