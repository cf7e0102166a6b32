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
    // What the server's own error code says about a refused statement, where labcard acts on it.
    enum class Cause {
        Other,
        DuplicateKey, // a unique index refused the row (which index: the text names it)
    };

    explicit DatabaseError(const QString& message, Cause cause = Cause::Other)
        : Failure(message), m_cause(cause) {}
    Cause cause() const noexcept { return m_cause; }

private:
    Cause m_cause;
};

// The link to the server broke or a call overran labcard's own deadline: the server may or may
// not have done what the last statement asked. Callers treat it as a failed connection.
class ConnectionLost : public DatabaseError {
public:
    explicit ConnectionLost(const QString& message) : DatabaseError(message) {}
};

// The server answered that the statement ran out of time (another session holds a lock, the
// server is overloaded): it was cancelled and did nothing, and the connection still works. Not
// a failed connection: the user sees the server's text and may try again.
class StatementTimedOut : public DatabaseError {
public:
    explicit StatementTimedOut(const QString& message) : DatabaseError(message) {}
};

// A missing or malformed installation settings file: the text names the file and line.
class SettingsError : public Failure {
public:
    using Failure::Failure;
};

// The text of any failure: a Failure's own message, else the standard exception's (UTF-8) text.
inline QString failureText(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error))
        return failure->message();
    return QString::fromUtf8(error.what());
}
