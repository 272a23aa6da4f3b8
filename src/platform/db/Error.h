#pragma once
// Failures of the module travel as exceptions.
//  - db::Error carries a text meant for the user or the error window (database text included).
//  - db::Abort is the silent abort: the action already showed its message and just stops.
#include <QString>
#include <stdexcept>

namespace db {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Text of any exception for messages.
QString exceptionText(const std::exception& e);

} // namespace db
