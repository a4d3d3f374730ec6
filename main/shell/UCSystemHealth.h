#pragma once

#include "SystemHealthLogic.h"

#include <QWidget>
#include <memory>

// The health and notice panel at the top left of the main window: a small schema of three
// icons and, on a click or a notice shown at once, the info page with the six services and
// the notice cards. Outside the schema and the open page it neither draws nor takes the
// mouse. The logic lives in SystemHealthLogic; this class draws it and forwards the mouse.
class UCSystemHealth : public QWidget
{
    Q_OBJECT
public:
    UCSystemHealth(SystemHealthLogic::Settings settings, SystemHealthLogic::Environment env, QWidget* parent = nullptr);
    ~UCSystemHealth() override;

    SystemHealthLogic& logic() { return *m_logic; }

    // The operations of the main window's timer and layout.
    void Display_Health_Status(const SystemHealthLogic::Link_State& link, bool webOrderingConnected,
                               const Message_Router::Router_Report& mail = {}, const QString& webSlowness = {});
    bool Check_Transactions() { return m_logic->Check_Transactions(); }
    void Tick_Counter() { m_logic->Tick_Counter(); }
    void setHorizental();
    void setVertical();

    // Notices, for every part of the program.
    void Show_System_Message(quint8 type, quint8 id, const QString& caption, const QString& message,
                             bool showAtOnce = false)
    {
        m_logic->Show_System_Message(type, id, caption, message, showAtOnce);
    }
    void Clear_System_Message(quint8 id) { m_logic->Clear_System_Message(id); }
    void Clear_System_Message_by_Index(int index) { m_logic->Clear_System_Message_by_Index(index); }

    // Geometry of the parts, in the panel's coordinates.
    QRect schemaRect() const;
    static QRect listFrameRect(int pageHeight);
    // How far the notice list is scrolled (0 at its top, negative when moved up).
    int listOffset() const { return m_listOffset; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pageChanged();
    void relayoutList();
    void updateMask();
    void paintSchema(QPainter& p);
    void paintPage(QPainter& p);
    void paintList(QPainter& p, const QRect& frame);

    std::unique_ptr<SystemHealthLogic> m_logic;
    std::vector<SystemHealthLogic::Card> m_cards;
    int m_listHeight = 0;
    int m_listOffset = 0;
    bool m_horizontal = true;
    bool m_dragging = false;
    int m_grabY = 0;
    int m_grabOffset = 0;
};
