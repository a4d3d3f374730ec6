#pragma once

#include "ModuleViewer.h"

#include <QLine>
#include <QPoint>
#include <QString>

// What the page setup dialog does, without the dialog: a working copy of the settings that
// the orientation and margin controls change, and the apply step that says whether anything
// changed. Orientation changes exchange the page sizes; there is no paper size choice.
class PageSetupLogic
{
public:
    static constexpr int kMinMargin = 5;
    static constexpr int kMaxMargin = 30;
    static constexpr char kSaveQuestion[] = "Yaptığınız ayarlamaların kaydedilmesini ve bundan sonra oluşturacağınız "
                                            "raporlarda da geçerli olmasını istiyor musunuz?";

    // `shownFont`: the family that the font list shows for the current font, which is the
    // font really drawn with (a stand-in when the stored font is not installed).
    explicit PageSetupLogic(const ModuleViewer::ViewerSettings& current, const QString& shownFont = QString());

    const ModuleViewer::ViewerSettings& working() const { return m_working; }

    void Set_Portrait();
    void Set_Landscape();
    // Takes the four spinner values (millimetres) as the working margins.
    void Set_Margins(int left, int right, int top, int bottom);

    struct ApplyResult {
        ModuleViewer::ViewerSettings settings;
        bool changed = false; // the save question is asked only then
    };
    // The working copy with the switches, the font chosen in the list and the size typed in the
    // size box. A font name left empty (nothing selected) or the one shown for the current font,
    // and a size that ModuleViewer::Parse_Font_Size refuses, keep the current font or size: the
    // stored name stays when its stand-in was left selected.
    ApplyResult Apply(bool pTotals, bool aTotals, bool pNumbers, const QString& fontName,
                      const QString& fontSizeText) const;

    // A margin as its box shows it: plain digits when the dialog opens, digits and "mm" once a
    // spinner moved.
    static QString Margin_Text(int millimetres, bool withUnit);
    // The caption of the font sample: the name, a blank, the size text, ".pnt".
    static QString Font_Sample_Caption(const QString& fontName, int size);
    // A font size as the size box lists and shows it: the number with one leading blank.
    static QString Font_Size_Text(int size);
    // The font sizes of the size box: 7 to 24.
    static QStringList Font_Sizes();

    // The schematic page of the preview, in twips of the preview box: the outline from
    // outlineFrom to outlineTo, and one line per margin, 15 twips per millimetre in from the
    // outline and reaching 80 twips beyond it.
    struct Preview {
        QPoint outlineFrom;
        QPoint outlineTo;
        QLine left, right, top, bottom;
    };
    static Preview Preview_Geometry(const ModuleViewer::ViewerSettings& working);

private:
    ModuleViewer::ViewerSettings m_current;
    ModuleViewer::ViewerSettings m_working;
    QString m_shownFont;
};
