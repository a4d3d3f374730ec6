#pragma once

#include "MainWindowLogic.h"

#include <array>
#include <functional>

class QPushButton;
class QVBoxLayout;
class QWidget;

// The main window's left column: a header per panel the rights allow, the current panel's body
// (its sub-menu) open under its header. The column is the container's child; used on the GUI
// thread.
class MainLeftColumn
{
public:
    // `selected`: a header was clicked.
    MainLeftColumn(QWidget* container, std::function<void(int panel)> selected);

    // The header and the empty body of `panel`, in the order of the panels.
    void Add_Panel(int panel);
    // Places the column at `top` of the container, `height` high: the headers of the enabled
    // panels, the current one's body under its header.
    void Arrange(int top, int height, const MainWindowLogic::Panel_Set& enabled, int current);

    QWidget* widget() const { return m_column; }
    QPushButton* header(int panel) const { return m_headers.at(size_t(panel)); }
    QWidget* body(int panel) const { return m_bodies.at(size_t(panel)); }
    QVBoxLayout* layout(int panel) const;

private:
    QWidget* m_column;
    std::function<void(int panel)> m_selected;
    std::array<QPushButton*, MainWindowLogic::kPanels> m_headers{};
    std::array<QWidget*, MainWindowLogic::kPanels> m_bodies{};
};
