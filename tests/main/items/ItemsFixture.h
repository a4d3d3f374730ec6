#pragma once

#include "ItemCardLogic.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <memory>

// Answers the message box that the next step opens with `button` and keeps its text. Queued
// before the step, the call runs inside the box's own event loop; without a box it does nothing.
inline void Answer_Next_Box(QMessageBox::StandardButton button, QString* text = nullptr)
{
    QTimer::singleShot(0, [button, text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (text)
                *text = box->text();
            box->button(button)->click();
        }
    });
}

// A fresh database per engine with an item card on it, in Turkish number formats.
class ItemsFixture : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        card = std::make_unique<ItemCardLogic>(db(), environment());
    }

    ItemCardLogic::Environment environment()
    {
        ItemCardLogic::Environment env;
        env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        env.Refresh_Item_Count = [this] { ++recounts; };
        return env;
    }

    // An item as another card would have stored it.
    void storeItem(long sequence, const QString& code, const QString& description = QStringLiteral("Ürün"))
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code) "
                                    "VALUES (?, ?, ?, '.001')"),
                     {qlonglong(sequence), code, description});
    }
    // A saved new item with a code and a description, loaded into the card.
    long savedItem(const QString& code = QStringLiteral("C1"))
    {
        card->New_Item();
        card->User_Code = code;
        card->Description = QStringLiteral("Çay");
        const long s = card->Save_Item(card->Current_Sequence).Sequence;
        card->Load_Item(s);
        return s;
    }
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }
    int count(const QString& sql, const QVariantList& binds = {}) { return value(sql, binds).toInt(); }

    int recounts = 0;
    std::unique_ptr<ItemCardLogic> card;
};
