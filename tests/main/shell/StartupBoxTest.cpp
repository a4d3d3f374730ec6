/*
 * Checks the Turkish wording of the start-up message boxes and of Qt's standard buttons and file
 * dialog. The boxes are built and inspected but not shown, so nothing waits for a click. The texts
 * depend on the translators that the test main installs beforehand.
 */
#include "ModulePRVMain.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

// The test main starts as the programs do: Turkish formats and Qt's Turkish texts.

TEST(StartupBoxes, FailureBoxKeepsTheTurkishLettersOfItsTitle)
{
    // The connection string goes in with its password, and the box must show *** in its place
    // while host and user stay readable.
    const auto box = ModulePRVMain::Startup_Failure_Box(QStringLiteral("bağlantı kurulamadı"),
                                                        QStringLiteral("host=db user=PRVUSER password=gizli"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Veri Tabanı Hatası"));
    EXPECT_EQ(box->text(), QStringLiteral("Veri tabanı, Disk veya Ağ hatası.\r\n\r\nbağlantı kurulamadı\r\n\r\n"
                                          "host=db user=PRVUSER password=***"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("Tamam"));
}

TEST(StartupBoxes, StandardButtonsAndDialogsSpeakTurkish)
{
    const auto box = ModulePRVMain::Counter_Repair_Box(QStringLiteral("Ordolin"), QStringLiteral("Devam?"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("Tamam"));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("İptal"));

    // The ampersands in the expected Yes and No texts mark keyboard mnemonics and are part of the
    // translation.
    QDialogButtonBox yesNo(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Save | QDialogButtonBox::Close);
    EXPECT_EQ(yesNo.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Evet"));
    EXPECT_EQ(yesNo.button(QDialogButtonBox::No)->text(), QStringLiteral("&Hayır"));
    EXPECT_EQ(yesNo.button(QDialogButtonBox::Save)->text(), QStringLiteral("Kaydet"));
    EXPECT_EQ(yesNo.button(QDialogButtonBox::Close)->text(), QStringLiteral("Kapat"));

    // Qt's own file dialog (no desktop's dialog on this platform).
    QFileDialog files(nullptr, QString(), QString(), QStringLiteral("CSV (*.csv)"));
    // A native dialog would have no Qt child widgets, and the searches below would find nothing.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    // The label and the button box are found by the object names Qt gives them inside its dialog.
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_TRUE(lookIn);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    auto* buttons = files.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("İptal"));
}
