#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The message boxes and the password question of the set-up tool, replaceable so that the
// windows can be driven offscreen.
struct TablomanPrompts {
    std::function<void(QWidget* parent, const QString& title, const QString& text)> critical;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
    // Yes or No; true for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> question;
    // A password typed with hidden echo; nothing when the user gives up.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& label)> password;

    // Qt's message boxes and input dialog.
    static TablomanPrompts boxes();
};
