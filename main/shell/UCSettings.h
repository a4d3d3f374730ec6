#pragma once

#include "SettingsHost.h"
#include "UCPreferences.h"

#include <QWidget>
#include <array>

struct PravikContext;
class QLabel;
class QPushButton;
class QStackedWidget;
class UCEmployeeDefinations;
class UCRegionDefinations;
class UCWareHouseDefinations;
class UCICategoryDefinations;
class UCItemList;
class UCMassDispatchGroups;
class UCTableDefinations;

// The "Tanımlar ve Ayarlar" panel of the main window: eight definition and settings pages, one
// shown at a time under its title, and the save button of the preferences page. It remembers
// whether a page reported a change, so that the main window can offer a restart on leaving.
class UCSettings : public QWidget
{
    Q_OBJECT
public:
    // The preferences page lists the system's printers and takes the call link as down.
    explicit UCSettings(PravikContext& ctx, QWidget* parent = nullptr);
    UCSettings(PravikContext& ctx, UCPreferences::Environment preferences, QWidget* parent = nullptr);

    bool ParametersChanged() const { return m_changed; }
    void setParametersChanged(bool changed) { m_changed = changed; }

    void BuildControls();
    void DisposeControl() {}
    void Switch_Menu(int page);

    int currentPage() const { return m_current; }
    QString title() const;
    QPushButton* saveButton() const { return m_save; }
    QWidget* pageControl(int page) const { return m_controls[size_t(page)]; }
    UCPreferences* preferences() const { return m_preferences; }
    UCEmployeeDefinations* employees() const { return m_employees; }
    UCTableDefinations* tables() const { return m_tables; }

signals:
    // Employees were made or changed: the courier lists of the caches are read again.
    void CouriersChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed() { m_changed = true; }
    void reloadCodeTree(int kind);
    void reloadCouriers();

    PravikContext& m_ctx;
    bool m_changed = false;
    int m_current = -1;
    QLabel* m_title;
    QPushButton* m_save;
    QStackedWidget* m_stack;
    std::array<QWidget*, SettingsHost::kPages> m_controls{};
    UCEmployeeDefinations* m_employees;
    UCRegionDefinations* m_regions = nullptr;
    UCWareHouseDefinations* m_warehouses = nullptr;
    UCICategoryDefinations* m_categories;
    UCTableDefinations* m_tables;
    UCPreferences* m_preferences;
    UCItemList* m_items;
    UCMassDispatchGroups* m_groups = nullptr;
};
