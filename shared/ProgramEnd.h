#pragma once

#include <QString>
#include <stdexcept>

// Thrown by a start-up routine that refuses to go on with a message of its own (a missing
// localisation profile, a database newer than the program, a cancelled counter rebuild).
// The program entry shows the message, if any, under its title and ends the program.
class ProgramEnd : public std::runtime_error
{
public:
    enum class Icon { None, Error, Question };

    ProgramEnd(const QString& title, const QString& text, Icon icon = Icon::Error)
        : std::runtime_error(text.toStdString()), m_title(title), m_text(text), m_icon(icon)
    {
    }

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    Icon icon() const { return m_icon; }

private:
    QString m_title;
    QString m_text;
    Icon m_icon;
};
