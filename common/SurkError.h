#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the program. Its text is shown unchanged by the general
// error display, so it is always a complete German (or database) message.
class SurkError : public std::runtime_error {
public:
    explicit SurkError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
