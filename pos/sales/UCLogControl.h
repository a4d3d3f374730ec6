#pragma once

#include <QImage>
#include <QWidget>
#include <array>

class UCButton;

// The floor windows' black panel with three touch buttons: close the program, suspend and log
// out. It only reports which one was pressed. UI thread.
class UCLogControl : public QWidget
{
    Q_OBJECT
public:
    enum Button { Close_Program = 0, Suspend = 1, Log_Out = 2 };

    UCLogControl(const QString& iconFolder, QWidget* parent = nullptr);

    UCButton* button(int index) const { return m_buttons[size_t(index)]; }

signals:
    void ButtonClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    std::array<UCButton*, 3> m_buttons{};
    QImage m_back;
};
