#pragma once

#include "TouchPicture.h"

#include <QDialog>
#include <array>

class QLabel;
class UCButton;

// The touch message box: icon, message and up to four buttons chosen by a bit set
// (1 "Evet", 2 "Hayır", 4 "Tamam", 8 "İptal"). It closes only through one of its buttons;
// the result is the pressed button's bit.
class FormDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FormDialog(const QString& iconFolder, QWidget* parent = nullptr);

    void Set_Parameters(const QString& iconFile, const QString& message, int buttonSet);
    int Dialog_Result() const { return m_result; }
    UCButton* button(int index) const { return m_buttons[size_t(index)]; }
    QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void Arrange_Dialog();

    QString m_iconFolder;
    TouchPicture m_icon;
    QLabel* m_label;
    std::array<UCButton*, 4> m_buttons{};
    int m_set = 0;
    int m_result = 0;
    bool m_closing = false;
};
