#pragma once

#include <QString>
#include <QStringList>

class Database;

// What the first-run wizard does when it finishes, without the window: it records the
// application style, marks the database as set up and fills an empty item table with the
// sample items of the chosen style.
class FirstTimeSetupLogic
{
public:
    // `styleCaptions`: the descriptions of application styles 0 to 6 of the localisation profile.
    // `unitsLegend`, `unitCount`: the units of the profile, for the item import.
    explicit FirstTimeSetupLogic(Database& db, QStringList styleCaptions = {}, QString unitsLegend = {}, int unitCount = 1)
        : m_db(db), m_captions(std::move(styleCaptions)), m_unitsLegend(std::move(unitsLegend)), m_unitCount(unitCount)
    {
    }

    const QStringList& Style_Captions() const { return m_captions; }
    Database& database() const { return m_db; }
    const QString& Units_Legend() const { return m_unitsLegend; }
    int Unit_Count() const { return m_unitCount; }
    // The caption of a style; "" (never null) for a style without one.
    QString Style_Caption(int style) const;

    // The style chosen when the wizard opens: 3 when the command line is exactly "/SETUPHY".
    static int Initial_Style(const QString& commandLine) { return commandLine == QLatin1String("/SETUPHY") ? 3 : 0; }
    // The style page is shown only when the command line is exactly "/Q".
    static bool Shows_Style_Page(const QString& commandLine) { return commandLine == QLatin1String("/Q"); }

    struct Sample_Item {
        int sequence;
        const char* userCode;
        const char* description;
        int price;
        int unit;
        int depositType;
    };
    // The sample items of a style (0 to 6).
    static QList<Sample_Item> Sample_Items(int style);

    // Writes rows 101 (Style_Caption of the chosen style), 103 ("FALSE ") and 2 (inserted
    // "TRUE" when missing, an existing row left as it is), and the sample items when the item
    // table is still empty, all in one transaction. The samples are filed in a new department
    // under the root, marked for the point of sale. Throws DbError.
    void Finish(int style);
    // The description of the department the samples are filed in.
    static QString Sales_Department_Name();

private:
    // Adds the samples' department under the root category and returns its code.
    QString Add_Sales_Department();

    Database& m_db;
    QStringList m_captions;
    QString m_unitsLegend;
    int m_unitCount;
};
