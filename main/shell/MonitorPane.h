#pragma once

#include <QObject>
#include <array>

struct PravikContext;
class QFrame;
class QPushButton;
class UCMonitor;

// The dashboard pane at the right edge of the main window's container: the handle that opens it
// (70 % of the container) or closes it to a strip, the page buttons and the dashboard. Its
// widgets are the container's children; made on the GUI thread, after the health panel (the
// pane stands over it).
class MonitorPane : public QObject
{
public:
    MonitorPane(PravikContext& ctx, QWidget* container);

    // The first activation: the dashboard's controls, the pane and its handle shown.
    void Show();
    // The handle: opens the pane on page 0 or closes it.
    void Handle_Click();
    // A page button: the dashboard fills the pane's inner area and shows that page.
    void Trace_Click(int index);
    // Closes the pane to its strip (every layout of the window does).
    void Close();
    // Places the pane at the container's right edge, the open or closed width.
    void Layout();

    UCMonitor* monitor() const { return m_monitor; }
    QPushButton* handle() const { return m_handle; }
    QPushButton* traceButton(int index) const { return m_trace.at(size_t(index)); }
    QFrame* pane() const { return m_pane; }

private:
    PravikContext& m_ctx;
    QWidget* m_container;
    QFrame* m_pane = nullptr;
    QPushButton* m_handle = nullptr;
    std::array<QPushButton*, 3> m_trace{};
    UCMonitor* m_monitor = nullptr;
    int m_width;
};
