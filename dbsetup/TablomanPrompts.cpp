/*
 * Supplies the real prompts: four lambdas without captures that put Qt's static dialog calls
 * behind the struct's functions.
 */
#include "TablomanPrompts.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

TablomanPrompts TablomanPrompts::boxes()
{
    TablomanPrompts p;
    p.critical = [](QWidget* parent, const QString& title, const QString& text) { QMessageBox::critical(parent, title, text); };
    p.information = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    p.question = [](QWidget* parent, const QString& title, const QString& text) {
        // No is the default button, and an answer other than Yes counts as false.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    p.password = [](QWidget* parent, const QString& title, const QString& label) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
        // Tells Cancel from an accepted empty field: the first gives nullopt, the second an empty
        // string.
        if (!ok)
            return std::nullopt;
        return text;
    };
    return p;
}
