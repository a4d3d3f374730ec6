#pragma once

#include <QImage>
#include <QWidget>

// The notice shown while something prints: a borderless picture centred on the screen, without
// a task-bar button, its white parts see-through. Callers show it before printing and close it
// afterwards. UI thread.
class FormPrintingMessage : public QWidget
{
    Q_OBJECT
public:
    // `iconFolder`: where the printer picture is read from.
    explicit FormPrintingMessage(const QString& iconFolder, QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_picture;
};
