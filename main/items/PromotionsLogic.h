#pragma once

#include "PromotionRules.h"

#include <QLocale>
#include <QString>
#include <array>
#include <vector>

class Database;

// The promotions of one item behind UCPromoDefs: the slots of the grid, the editor's values
// and their checks, and the save. QtCore/QtSql only; used on the thread that owns the
// connection. Database errors throw DbError to the caller.
class PromotionsLogic
{
public:
    static constexpr int kSlots = 128;

    struct Slot {
        QString name;
        PromotionRules::Promotion rule; // subSequence is the slot's number
    };

    // The editor's boxes.
    struct Editor {
        QString name;
        bool active = false;
        std::array<bool, 7> days{};
        std::array<QString, 7> windows; // "hh:mm-hh:mm"
        int type = 0;
        QString value; // the box of the chosen type
    };

    enum class Mark { None, Good, Bad };
    // The outcome of the checks: the error line's text, the colour of each window box and of
    // the value box. A warning may accompany an accepted promotion.
    struct Check {
        bool ok = false;
        QString message;
        std::array<Mark, 7> windowMarks{};
        Mark valueMark = Mark::None;
    };

    static const QString kWindowError;
    static const QString kFixedPriceError;
    static const QString kPercentError;
    static const QString kFreeUnitsError;
    static const QString kWindowOrderWarning;

    explicit PromotionsLogic(QLocale locale = QLocale()) : m_locale(std::move(locale)) {}

    std::vector<Slot> Slots; // grid row i shows Slots[i - 1]
    bool Changed = false;
    long Item = -1;

    // Empties the slots and loads the item's promotions (none for -1).
    void BuildControls(Database& db, long item);
    // Rewrites the item's promotions, numbered 1 to n; in one transaction (a savepoint of the
    // caller's).
    void Save_Promotions(Database& db, long item);

    // A slot with its defaults ("Promosyon #" and its number); false when 128 are there.
    bool Add();
    // Removes slot `index` (from 0); the later ones move up.
    void Delete(int index);

    // The editor filled from a slot.
    Editor Show(int index) const;
    // Runs the checks, in their order; cuts the name to 50 in `editor` first.
    Check Validate_Promotion(Editor& editor) const;
    // Checks the editor and, when it passes, stores it into slot `index`.
    Check Apply(int index, Editor& editor);

    // The value box's text of a type and its values.
    QString Value_Text(int type, double value1, double value2) const;

private:
    std::optional<double> number(const QString& text) const;
    QLocale m_locale;
};
