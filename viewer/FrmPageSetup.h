#pragma once

#include "PageSetupLogic.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QWidget;

// "Yazdırma Tercihleri": orientation, margins, report font and size, and the three print
// switches, with a schematic preview. Works on a copy (PageSetupLogic); "&Uygula" accepts and
// leaves the outcome in result(), "&Iptal" and the close box reject and change nothing.
class FrmPageSetup : public QDialog
{
    Q_OBJECT
public:
    // `fonts`: the screen fonts, each once. The list selects the font that the report really
    // draws with (PageRenderer::Used_Family), also when the stored font is not installed.
    FrmPageSetup(const ModuleViewer::ViewerSettings& current, const QStringList& fonts, QWidget* parent = nullptr);

    const PageSetupLogic::ApplyResult& result() const { return m_result; }
    const PageSetupLogic& logic() const { return m_logic; }

    QRadioButton* portrait() const { return m_portrait; }
    QRadioButton* landscape() const { return m_landscape; }
    QSpinBox* margin(int index) const { return m_margins[index]; } // 0 left, 1 right, 2 top, 3 bottom
    QCheckBox* check(int index) const { return m_checks[index]; }  // page totals, carried, numbers
    QComboBox* fontList() const { return m_fontList; }
    QComboBox* sizeBox() const { return m_sizeBox; }
    QLabel* sample() const { return m_sample; }

private:
    void marginsChanged();
    void refreshSample();
    void apply();

    PageSetupLogic m_logic;
    PageSetupLogic::ApplyResult m_result;
    bool m_loaded = false;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QLabel* m_orientIcon = nullptr;
    QWidget* m_preview = nullptr;
    QSpinBox* m_margins[4] = {};
    QCheckBox* m_checks[3] = {};
    QComboBox* m_fontList = nullptr;
    QComboBox* m_sizeBox = nullptr;
    QLabel* m_sample = nullptr;
};
