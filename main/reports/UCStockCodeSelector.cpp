/*
 * Parses the box text again on each change and holds the outcome in m_result, which the header's
 * accessors read. Multi mode only stores the parse, while single mode also looks the code up
 * through a callback and writes the parser's text back into the box. Both mode setters empty the
 * box.
 */
#include "UCStockCodeSelector.h"

#include "Database.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

UCStockCodeSelector::UCStockCodeSelector(Database* db, QWidget* parent) : QWidget(parent), m_db(db)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_box = new QLineEdit;
    m_box->setFrame(true);
    m_box->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    layout->addWidget(m_box);
    SetForMultiCode();
    connect(m_box, &QLineEdit::textChanged, this, &UCStockCodeSelector::textChanged);
}

void UCStockCodeSelector::SetForSingleCode()
{
    m_box->setPlaceholderText(QStringLiteral("Stok Kodunu Giriniz."));
    m_box->clear();
    m_mode = StockCodeExpression::Mode::Single;
}

void UCStockCodeSelector::SetForMultiCode()
{
    m_box->setPlaceholderText(QStringLiteral("(Örnek Tek Stok:123 / Aralık:123-130 / Liste:123,124,125)"));
    m_box->clear();
    m_mode = StockCodeExpression::Mode::Multi;
}

void UCStockCodeSelector::textChanged(const QString& text)
{
    if (m_mode == StockCodeExpression::Mode::Multi) {
        m_result = StockCodeExpression::Parse_Multi(text);
        return;
    }
    // The previous result goes in as the last argument and is replaced by the return value.
    m_result = StockCodeExpression::Parse_Single(
        text,
        [this](const QString& code) -> std::optional<QString> {
            if (!m_db)
                return std::nullopt;
            const QVariant d = m_db->scalar(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_User_Code = ?"), {code});
            if (!d.isValid())
                return std::nullopt;
            return d.toString();
        },
        m_result);
    // Without the blocker, setText would fire textChanged and parse the text just written as if it
    // had been typed.
    const QSignalBlocker block(m_box);
    m_box->setText(m_result.boxText);
    m_box->setCursorPosition(int(m_result.boxText.size()));
}
