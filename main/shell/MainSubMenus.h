#pragma once

#include "MainWindowLogic.h"

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class UCDateRange;

// The sub-menus of the main window's panels: their group headers, the date range over the
// periods of the stock, cash and dispatch panels, and their buttons with the marker beside the
// current one. The widgets go into the layouts given; used on the GUI thread.
class MainSubMenus
{
public:
    static constexpr int kButtons = 8;
    // A button clicked; a date range made (before the buttons under it).
    using Clicked = std::function<void(int panel, const MainWindowLogic::Sub_Menu_Button& button)>;
    using Range_Made = std::function<void(int panel, UCDateRange* range)>;

    MainSubMenus(Clicked clicked, Range_Made rangeMade);

    // Adds the panel's buttons to `layout` and a stretch under them; nothing for no buttons.
    void Build(int panel, const std::vector<MainWindowLogic::Sub_Menu_Button>& buttons, QVBoxLayout* layout);
    // The marker and caption colour move to button `index`, as the panel's rule says.
    void Mark(int panel, int index);
    // The marker leaves every button of the panel (a range the user set).
    void Unmark(int panel);
    // Null when the panel has no button of that number.
    QPushButton* button(int panel, int index) const;
    // The group header over button `index`; null when none stands over it.
    QLabel* group(int panel, int index) const;
    UCDateRange* range(int panel) const { return m_ranges.at(size_t(panel)); }
    // The header over a group of sub-menu buttons.
    static QLabel* Group(const QString& caption);

private:
    Clicked m_clicked;
    Range_Made m_rangeMade;
    std::array<std::array<QPushButton*, kButtons>, MainWindowLogic::kPanels> m_buttons{};
    std::array<std::array<QLabel*, kButtons>, MainWindowLogic::kPanels> m_groups{};
    std::array<UCDateRange*, MainWindowLogic::kPanels> m_ranges{};
};
