#pragma once

#include "ListSelectorLogic.h"
#include "TouchGlide.h"
#include "TouchPicture.h"

#include <QWidget>

// The point of sale's touch drop-down: a face with an icon, the chosen caption and an arrow;
// a tap opens a list below it that follows the finger and glides when flung. The control
// grows while open, so its host keeps room (or lets it overlap) below it. UI thread.
class UCListSelector : public QWidget
{
    Q_OBJECT
public:
    // `iconFolder`: where SetIcon and the arrow picture are read from.
    explicit UCListSelector(const QString& iconFolder, QWidget* parent = nullptr);

    QString Value() const { return m_state.Value(); }
    void SetIcon(const QString& fileName);
    void SetMaxOpened(int rows);
    void Enable();
    void Disable();
    void Collapse();
    void Add_Option(const QString& key, const QString& caption);
    void Set_Selected(const QString& key);

    const ListSelectorLogic::State& state() const { return m_state; }
    bool isOpen() const { return m_state.Open(); }
    bool isDisabledFlag() const { return m_disabled; }
    int surfaceTop() const { return m_top; }
    bool gliding() const { return m_glide.Running(); }
    // The list frame's area in the control's coordinates (empty while closed).
    QRect listFrame() const;

signals:
    void ValueChanged();
    void ListOpened();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void Apply(ListSelectorLogic::Change change);
    void Fit_Height();

    QString m_iconFolder;
    ListSelectorLogic::State m_state;
    TouchPicture m_icon;
    TouchPicture m_arrow;
    bool m_disabled = false;
    bool m_facePressed = false;
    // The list surface: its top inside the frame and the drag in progress.
    int m_top = 0;
    bool m_dragging = false;
    int m_downY = 0;
    int m_topAtDown = 0;
    qint64 m_downMs = 0;
    int m_touched = -1;
    TouchGlide m_glide;
};
