#include "OrderEditFixture.h"
#include "UCCustomerSelector.h"
#include "UCOrderEdit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/QTest>

namespace {

// The order editor's customer picker as the operator meets it: the list of matches is a pop-up
// over the editor's fields, and the keys reach it the way the window system delivers them.
class CustomerPickerPopupTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        // Three customers of the picker's kind: "Müşteri 5", "Müşteri 6" and "Müşteri 900".
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0"));
        window = std::make_unique<UCOrderEdit>(*editor, db(), UCOrderEdit::Sources{});
        window->setMessageHandler([](const QString&) {});
        window->resize(1000, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        QTest::mouseClick(window->newButton(), Qt::LeftButton);
        picker = window->customerPicker();
    }
    void TearDown() override
    {
        window.reset();
        OrderEditFixture::TearDown();
    }

    // A key as the window system hands it on: to the open pop-up, else to the focus widget.
    void keyToWindow(Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }
    void typeToWindow(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window->windowHandle(), *c);
    }
    // Tab reaching the picker, typing, and the pause that runs the search.
    void searchByKeys(const char* text)
    {
        picker->hint()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(picker->box()->hasFocus());
        QCoreApplication::processEvents(); // the box selects its text once it has the focus
        typeToWindow(text);
        picker->searchNow();
        ASSERT_TRUE(picker->isOpened());
    }
    QLabel* captionLabel(const QString& text) const
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    }

    std::unique_ptr<UCOrderEdit> window;
    UCCustomerSelector* picker = nullptr;
};

TEST_P(CustomerPickerPopupTest, TheKeysAlonePickTheSecondOfThreeHits)
{
    QSignalSpy chosen(picker, &UCCustomerSelector::CustomerChanged);
    searchByKeys("teri");
    ASSERT_EQ(picker->list()->topLevelItemCount(), 3);
    EXPECT_EQ(QApplication::activePopupWidget(), picker->list());
    // No hit is highlighted, so Return takes nothing yet; typing goes on in the box while the
    // list is open.
    EXPECT_EQ(picker->list()->currentItem(), nullptr);
    keyToWindow(Qt::Key_Return);
    EXPECT_EQ(picker->Value(), 0);
    EXPECT_TRUE(picker->isOpened());
    typeToWindow("i");
    EXPECT_EQ(picker->box()->text(), QStringLiteral("terii"));
    keyToWindow(Qt::Key_Backspace);
    EXPECT_EQ(picker->box()->text(), QStringLiteral("teri"));

    // Down onto the first hit, Down onto the second, Return takes it and closes the list.
    keyToWindow(Qt::Key_Down);
    keyToWindow(Qt::Key_Down);
    keyToWindow(Qt::Key_Return);
    EXPECT_EQ(picker->Value(), 6);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<long>(), 6);
    EXPECT_TRUE(picker->box()->text().endsWith(QStringLiteral("Müşteri 6")));
    EXPECT_EQ(editor->Header.Customer, 6);
    EXPECT_FALSE(picker->isOpened());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(picker->box()->hasFocus());
    // The fields below the picker are free again.
    for (const char* caption : {"Aşama :", "Teslimatçı / Araç :", "Tercih Edilen Ödeme Şekli :"}) {
        SCOPED_TRACE(caption);
        QLabel* label = captionLabel(QString::fromUtf8(caption));
        ASSERT_NE(label, nullptr);
        QWidget* hit = QApplication::widgetAt(label->mapToGlobal(label->rect().center()));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->window(), window.get());
    }

    // Down opens the list of the last search again, nothing highlighted; Down reaches the first.
    keyToWindow(Qt::Key_Down);
    EXPECT_TRUE(picker->isOpened());
    EXPECT_EQ(picker->list()->currentItem(), nullptr);
    keyToWindow(Qt::Key_Down);
    EXPECT_EQ(picker->list()->currentItem(), picker->list()->topLevelItem(0));
}

TEST_P(CustomerPickerPopupTest, EscapeClosesTheListWithoutPicking)
{
    QSignalSpy chosen(picker, &UCCustomerSelector::CustomerChanged);
    searchByKeys("teri");
    keyToWindow(Qt::Key_Down);
    keyToWindow(Qt::Key_Escape);
    EXPECT_FALSE(picker->isOpened());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(picker->Value(), 0);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(picker->box()->text(), QStringLiteral("teri"));
    EXPECT_TRUE(picker->box()->hasFocus());
}

TEST_P(CustomerPickerPopupTest, AClickAnywhereOnARowTakesItAndClosesTheList)
{
    searchByKeys("teri");
    QTreeWidget* list = picker->list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The region column of the third row, at the row's lower edge.
    const QRect cell = list->visualRect(list->model()->index(2, 4));
    ASSERT_TRUE(list->viewport()->rect().contains(cell));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), cell.bottom() - 1));
    EXPECT_EQ(picker->Value(), kAutoAccount);
    EXPECT_FALSE(picker->isOpened());
}

TEST_P(CustomerPickerPopupTest, TheListIsATopLevelPopUpOverTheFieldsBelow)
{
    searchByKeys("teri");
    QTreeWidget* list = picker->list();
    EXPECT_TRUE(list->isWindow());
    EXPECT_EQ(list->windowType(), Qt::Popup);
    const QRect popup = list->geometry(); // a window's geometry is in screen coordinates
    EXPECT_EQ(popup.topLeft(), picker->mapToGlobal(QPoint(0, picker->height())));
    EXPECT_EQ(popup.width(), picker->width());
    EXPECT_EQ(picker->height(), UCCustomerSelector::kClosedHeight); // the host's rows do not move
    for (const char* caption : {"Aşama :", "Teslimatçı / Araç :", "Tercih Edilen Ödeme Şekli :"}) {
        SCOPED_TRACE(caption);
        QLabel* label = captionLabel(QString::fromUtf8(caption));
        ASSERT_NE(label, nullptr);
        const QPoint field(popup.center().x(), label->mapToGlobal(label->rect().center()).y());
        EXPECT_TRUE(popup.contains(field));
        QWidget* hit = QApplication::widgetAt(field);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->window(), list);
    }
}

ORDOLIN_ENGINE_TESTS(CustomerPickerPopupTest);

} // namespace
