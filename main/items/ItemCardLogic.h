#pragma once

#include "ItemHistoryLogic.h"
#include "ItemOptionsLogic.h"
#include "ItemRecipeLogic.h"
#include "ModuleLocalization.h"
#include "Money.h"
#include "PromotionsLogic.h"
#include "c32bppDIB.h"

#include <QLocale>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

class Database;

// The record behind the item card UCItemEdit: the ITEMS row, the item's four external codes
// (CROSSREFS 11 to 14), its options and promotions, and the card's edit state. The widget
// binds its boxes to the fields below and shows the questions and messages. QtCore/QtSql
// only; used on the thread that owns the connection. Database errors throw DbError.
class ItemCardLogic
{
public:
    struct Environment {
        QLocale Locale;
        // Recounts the items of the program's counters (after a load, a save or a delete).
        std::function<void()> Refresh_Item_Count;
        // The units of the localisation profile, by ITM_Unit.
        std::vector<ModuleLocalization::Unit_Record> Units;
        // The history page: the order-status texts of the current style, the fiche type names.
        std::array<QString, ModuleLocalization::kStatusCount> Status_Texts{};
        std::array<QString, 16> Stock_Type_Names{};
    };

    // The six price boxes in the console mode: their captions and which take a price.
    struct Price_Labels {
        std::array<QString, 6> captions;
        std::array<bool, 6> enabled{};
    };

    // The end of a picture choice: taken, refused for its size (the card keeps the old one), or
    // not loaded (no picture in the file; the card keeps the old one without a message).
    enum class Picture_Choice { Loaded, Too_Large, Not_Loaded };

    // Boxes a save needs filled (flags): without them the save writes nothing.
    enum Missing { Missing_None = 0, Missing_Code = 1, Missing_Description = 2 };

    struct Save_Outcome {
        long Sequence = 0; // 0 when refused
        bool Inserted = false;
        int Missing = Missing_None;
    };

    static constexpr int kPrices = 6;
    static constexpr int kAccounts = 5;
    static constexpr int kExternalCodes = 4;
    static constexpr int kFirstExternalType = 11;
    static const char* const kAccountColumns[kAccounts];
    // A chosen picture must be smaller than this on both sides.
    static constexpr int kPictureLimit = 300;

    ItemCardLogic(Database& db, Environment env);

    // ---- Card state --------------------------------------------------------------------------
    int Edit_State = 0; // 0 cleared, 1 clean, 2 changed
    long Current_Sequence = 0;
    bool Row_Found = false;
    QString SetPreferedRegion; // the category of a card loaded for a key without a row
    bool Picture_Changed = false; // a picture was chosen since the last load

    // ---- Inputs bound by the widget ----------------------------------------------------------
    QString User_Code;
    QString Description;
    QString Category_Code; // the category selector's value, "" when none
    QString Barcode;
    QString ShortCut;
    std::array<QString, kPrices> Prices;
    QString Vat_Ratio;
    QString Vat_Ratio2;
    bool Vat_Included = false;
    bool Order_Default = false;
    bool Passive = false;
    int Unit = 1;
    int Item_Type = 0;    // 0 "Mamul Madde", 1 "Hammadde / Yarı Mamul"
    int Prod_Method = 0;  // the recipe's production method (the card's widget copies Recipe's)
    int Deposit_Type = 0; // 0 none, 1 main item, 2 container stock record
    QString Deposit_Text; // the "Depozito Stoğu :" box
    long Deposit_Mirror = 0;
    QString Notes;
    std::array<QString, kAccounts> Accounts;
    std::array<QString, kExternalCodes> External_Codes;

    ItemOptionsLogic Options;
    PromotionsLogic Promotions;
    ItemHistoryLogic History;
    // Loaded and saved with every item; its method is what the card writes as ITM_ProdMethod.
    ItemRecipeLogic Recipe;

    // ---- Record ------------------------------------------------------------------------------
    // Shows an item; false when no row has the key (the card then shows the preferred
    // category). State 1.
    bool Load_Item(long key);
    // Writes the card, its external codes, promotions and options in one transaction; a key
    // below 1 takes a new one. State 1. A card whose code or description is blank is refused:
    // nothing is written, no key is taken and the card stays as it is.
    Save_Outcome Save_Item(long key);
    // The boxes a save needs that are blank (Missing flags).
    int Missing_Fields() const;
    // Empties the boxes (category, deposit type and item type stay) and forgets the item shown:
    // key 0, state 0.
    void Init_FormFields();
    // A new item: the boxes emptied, no options, no promotions, no production method, the
    // preferred category when there is one; key 0, state 1.
    void New_Item();
    // Marks the card changed unless it is cleared.
    void Mark_Changed();
    // The "Depozito Stoğu :" box changed: the item whose code is its first word, or none.
    void Deposit_Text_Changed(Database& db, const QString& text);
    // Checks the code box; false with the message lines when it fails (the save still goes).
    bool Check_User_Code(QString& message);

    // The refusal of a delete when any order line names the item, empty otherwise.
    QString Delete_Refusal();
    QString Delete_Question() const;
    // Deletes the ITEMS row only (external codes, options and promotions stay), clears the
    // card and returns the deleted key; 0 when there was nothing to delete or it is refused.
    long Delete_Item();

    // ---- Picture -----------------------------------------------------------------------------
    // Takes the picture of a file the user chose and makes its thumbnail; marks the card
    // changed when it was taken.
    Picture_Choice Choose_Picture(const QString& fileName);
    static QString Picture_Too_Large_Text();
    // The picture and its thumbnail (the longer side at most 64 pixels); empty (ImageType -1)
    // when the item has none or the card is cleared.
    c32bppDIB& Picture() { return m_picture; }
    c32bppDIB& Thumbnail() { return m_thumbnail; }
    // Where a picture of the given size is drawn in an area: centred, shrunk to the area's
    // width when wider than high, else to its height, when it does not fit; unscaled otherwise.
    static QRect Picture_Rect(const QSize& area, int width, int height);

    // ---- Formats -----------------------------------------------------------------------------
    // "#,##0.00" in the locale's separators; a price with more decimals shows them (up to four).
    QString Format_Price(Money price) const;
    // A VAT ratio with its decimals.
    QString Format_Ratio(double ratio) const;
    // The price boxes for a unit in the console mode: "Birim Fiyat" alone, or for a list unit
    // with buttons all six, rank n captioned by the n-th listed value and the unit's name.
    static Price_Labels Console_Price_Labels(const std::vector<ModuleLocalization::Unit_Record>& units, int unit);
    const std::vector<ModuleLocalization::Unit_Record>& units() const { return m_env.Units; }
    // A price box: its value, 0 when it holds no number.
    Money Price_Value(const QString& text) const;

    Database& db() { return m_db; }

private:
    void loadExternalCodes(long key);
    void writeExternalCodes(long key);
    void loadPicture(long key);
    void storePictures(long key);
    bool makeThumbnail();
    void emptyPictures();

    Database& m_db;
    Environment m_env;
    c32bppDIB m_picture;
    c32bppDIB m_thumbnail;
    // The prices as read or saved last and their texts then; a box still showing that text is
    // written back as the stored amount. A null text: no stored price.
    std::array<Money, kPrices> m_storedPrices{};
    std::array<QString, kPrices> m_shownPrices{};
};
