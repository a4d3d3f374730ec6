/*
 * Tests the overwrite question first by calling it directly and then through SaveToFile with the
 * question installed. The message box blocks its caller, so each answer is scheduled beforehand
 * and given from a timer while the box is open. The file's size shows whether the answer was
 * obeyed.
 */
#include "AskOverwrite.h"
#include "DrawingReference.h"
#include "c32bppDIB.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

struct Seen {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box with `answer`, noting what it showed.
void AnswerNextBox(QMessageBox::StandardButton answer, Seen& seen)
{
    // Fires inside the box's own event loop. If no box is up yet it schedules itself again,
    // without limit, so a box must follow each call and `seen` must live until it is answered.
    QTimer::singleShot(10, [answer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            AnswerNextBox(answer, seen);
            return;
        }
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        seen.defaultButton = box->standardButton(box->defaultButton());
        box->button(answer)->click();
    });
}

} // namespace

TEST(AskOverwrite, AsksWithTheSaversTexts)
{
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_image_gdiplus";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        Seen seen;
        AnswerNextBox(answer, seen);
        EXPECT_EQ(AskOverwrite("menu.png"), answer == QMessageBox::Yes);
        EXPECT_EQ(seen.text, "Overwrite existing file?");
        EXPECT_EQ(seen.title, "Overwrite Confirmation");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.defaultButton, QMessageBox::No);
    }

    // Installed, it is the savers' question.
    const auto file = std::filesystem::temp_directory_path() / ("ask-" + std::to_string(::getpid()) + ".bmp");
    // The temporary stream closes at the end of this statement, so the 3 bytes are written out
    // before SaveToFile meets the file.
    std::ofstream(file) << "old";
    c32bppDIB dib;
    DrawRef::ToDIB(DrawRef::TestPicture(3, 3, 70), dib);
    InstallOverwriteQuestion();
    Seen seen;
    AnswerNextBox(QMessageBox::No, seen);
    EXPECT_FALSE(dib.SaveToFile(file.string()));
    EXPECT_EQ(seen.title, "Overwrite Confirmation");
    EXPECT_EQ(std::filesystem::file_size(file), 3u);
    AnswerNextBox(QMessageBox::Yes, seen);
    EXPECT_TRUE(dib.SaveToFile(file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 3u);
    // The question is held by the class, not by dib, and would otherwise outlast the QApplication
    // it needs.
    c32bppDIB::SetOverwriteQuestion(nullptr);
    std::filesystem::remove(file);
}
