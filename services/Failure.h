#pragma once

#include <QString>
#include <stdexcept>

// Every failure in labcard is an exception carrying the text the user may be shown.
// The std::runtime_error part keeps the UTF-8 form for tooling; message() is the real text.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Raised by the record database gateway; carries the driver's text (with any password scrubbed).
class DatabaseError : public Failure {
public:
    using Failure::Failure;
};

// The link to the server broke or a call overran its time-out: the server may or may not have done
// what the last statement asked. Callers treat it as a failed connection.
class ConnectionLost : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A missing or malformed installation settings file: the text names the file and line.
class SettingsError : public Failure {
public:
    using Failure::Failure;
};
