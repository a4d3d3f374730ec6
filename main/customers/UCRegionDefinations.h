#pragma once

#include "RegionDefinationsLogic.h"

#include <QMessageBox>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class UCListSelector;
struct PravikContext;

// The delivery-region tree editor of the settings screen: the tree with "Yeni Bölge",
// "Düzenle" and "Sil" above it, the region's details beside it with "Kaydet" and "Vazgeç".
// Raises ParametersChanged after a save and after a delete. Database errors of a button are
// shown in a box titled "Ordolin".
class UCRegionDefinations : public QWidget
{
    Q_OBJECT
public:
    explicit UCRegionDefinations(PravikContext& ctx, QWidget* parent = nullptr);

    void Init_Controls();
    void Load_Region_List();
    void Update_Region(const QString& code);

    // The message boxes (icon, text, buttons) -> the answer; tests answer them.
    std::function<int(QMessageBox::Icon, const QString&, QMessageBox::StandardButtons)> Ask;

    QTreeWidget* tree() const { return m_tree; }
    QPushButton* button(int index) const { return m_buttons[size_t(index)]; } // 0 new, 1 edit, 2 delete, 3 save, 4 cancel
    QLineEdit* field(int index) const { return m_fields[size_t(index)]; }     // 0 code, 1 description, 2 minimum, 3 live id
    UCListSelector* ownerSelector() const { return m_owner; }
    // The owners offered, read again from the caches (couriers made or changed meanwhile).
    void Refresh_Couriers();
    bool panelLocked() const;

signals:
    void ParametersChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void nodeClicked(QTreeWidgetItem* item);
    void showRegion(const QString& code);
    void addRegion();
    void deleteRegion();
    void save();
    void lockPanel(bool locked);
    void disableTreeButtons();
    void arrange();
    void reportError(const QString& text);

    PravikContext& m_ctx;
    RegionDefinationsLogic m_logic;
    QFrame* m_listPanel;
    QFrame* m_detailPanel;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_current = nullptr;
    std::array<QPushButton*, 5> m_buttons{};
    std::array<QLineEdit*, 4> m_fields{};
    std::array<QLabel*, 6> m_labels{};
    UCListSelector* m_owner;
    QString ownerSource() const;
    UCListSelector* m_priceRank;
    UCListSelector* m_defaultItem;
    QCheckBox* m_prefered;
};
