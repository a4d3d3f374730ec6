/*
 * Puts a modal Yes/No box in front of the user and registers that function with the bitmap class
 * as its question.
 */
#include "AskOverwrite.h"

#include "c32bppDIB.h"

#include <QApplication>
#include <QMessageBox>

bool AskOverwrite(const std::string& fileName)
{
    (void)fileName;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Overwrite Confirmation"),
                    QStringLiteral("Overwrite existing file?"), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box yields No, the box's only rejecting button, so the result is then
    // false.
    return box.exec() == QMessageBox::Yes;
}

void InstallOverwriteQuestion()
{
    c32bppDIB::SetOverwriteQuestion(AskOverwrite);
}
