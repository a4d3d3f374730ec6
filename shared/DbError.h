#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the core. Database and start-up routines throw it;
// forms and services catch it at their boundary and show or log its text.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message, const QString& sql = {}, const QString& detail = {}, const QString& code = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_detail(detail), m_code(code)
    {
    }

    // The driver's or the routine's description, without the statement.
    QString message() const { return m_message; }
    // The statement that failed, when there was one (never shown to users: it may carry values).
    QString sql() const { return m_sql; }
    // The driver's own words when the message was written for users instead (for the log).
    QString detail() const { return m_detail; }
    // The engine's code of the failure (SQLSTATE on the server, SQLite's result code); empty
    // when the routine failed rather than a statement.
    QString code() const { return m_code; }

private:
    QString m_message;
    QString m_sql;
    QString m_detail;
    QString m_code;
};
