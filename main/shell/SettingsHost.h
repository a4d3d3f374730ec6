#pragma once

#include <QString>

// The page table of the settings panel: eight definition and settings pages, one shown at a time.
namespace SettingsHost {

enum Page {
    Employees = 0,
    Regions = 1,
    Categories = 2,
    Tables = 3,
    Preferences = 4,
    Items = 5,
    Warehouses = 6,
    Dispatch_Groups = 7,
};
constexpr int kPages = 8;
// The page the panel opens on.
constexpr int kFirstPage = Items;

// The title shown over a page; empty outside 0..7.
QString Page_Title(int page);
// Only the preferences page has the save button.
inline bool Shows_Save_Button(int page)
{
    return page == Preferences;
}

} // namespace SettingsHost
