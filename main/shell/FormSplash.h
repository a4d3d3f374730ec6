#pragma once

#include <QWidget>

class QTimer;

// The borderless splash window with the product title and version.
class FormSplash : public QWidget
{
    Q_OBJECT
public:
    FormSplash(const QString& productTitle, bool consoleMode, QWidget* parent = nullptr);
    // Closes the window ten seconds later.
    void Start_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_console;
    QTimer* m_timer;
};
