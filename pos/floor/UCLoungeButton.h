#pragma once

#include "TouchButton.h"

// A lounge button of the table selector: its caption on a framed face of its back colour.
// It keeps the lounge's counts and icon for its host without drawing them (so they cause no
// redraw). UI thread.
class UCLoungeButton : public TouchButton
{
    Q_OBJECT
public:
    explicit UCLoungeButton(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    void SetBackGolor(const QColor& colour);
    void set_Totals(int total, int free, int occupied);
    void SetIcon(const QString& iconFolder, const QString& fileName);

    int total() const { return m_total; }
    int freeCount() const { return m_free; }
    int occupied() const { return m_occupied; }
    QColor backColour() const { return m_colour; }

protected:
    void draw(Face face) override;

private:
    int m_total = 0;
    int m_free = 0;
    int m_occupied = 0;
};
