/*
 * Drives one update through a single window: check, download, install, restart. The caller shows
 * the window, calls Form_Load() and then runs the dialog, so the check happens with the window
 * already visible. UpdaterLogic does the work and keeps the offered version, the file list and the
 * error texts, while this class turns its results into labels and button states. The caption of
 * the first button carries the current step, and Button0_Clicked() reads it to choose what comes
 * next.
 */
#include "FormUpdater.h"

#include "UpdaterLogic.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Keeps a reference to `logic`, which must outlive the window. The window flags ask for a title
// bar without a close button, in line with reject() doing nothing.
FormUpdater::FormUpdater(UpdaterLogic& logic, const ProgramVersion& installed, std::function<void(const QString&)> message,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_logic(logic), m_installed(installed),
      m_message(std::move(message))
{
    setWindowTitle(QStringLiteral("Program Güncelleme"));
    setFixedSize(520, 260);
    auto* row = new QHBoxLayout(this);
    auto* strip = new QFrame(this);
    strip->setFixedWidth(90);
    strip->setStyleSheet(QStringLiteral("background: #1f3f9f;"));
    row->addWidget(strip);
    auto* body = new QVBoxLayout;
    m_label1 = new QLabel(this);
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->addWidget(m_label1, 1);
    m_label2 = new QLabel(this);
    body->addWidget(m_label2);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    body->addWidget(m_bar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    body->addWidget(rule);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Index 1 is added to the layout first, so it stands to the left of index 0.
    m_button[1] = new QPushButton(QStringLiteral("Kapat"), this);
    m_button[0] = new QPushButton(QStringLiteral("İleri >>"), this);
    buttons->addWidget(m_button[1]);
    buttons->addWidget(m_button[0]);
    body->addLayout(buttons);
    row->addLayout(body, 1);
    connect(m_button[0], &QPushButton::clicked, this, &FormUpdater::Button0_Clicked);
    connect(m_button[1], &QPushButton::clicked, this, &FormUpdater::Button1_Clicked);

    m_bar->hide();
    // Both buttons stay disabled until Update_Program() has an outcome to act on.
    m_button[0]->setEnabled(false);
    m_button[1]->setEnabled(false);
}

void FormUpdater::Form_Load()
{
    Update_Program();
}

// Only a newer version enables the first button, so no other outcome leads to a download. The
// second button is enabled after the switch, whatever the outcome, because the buttons are the one
// way to close the window.
void FormUpdater::Update_Program()
{
    switch (m_logic.Check_For_Update(m_installed)) {
    case UpdaterLogic::Check::Unreadable:
        m_label1->setText(QStringLiteral("Güncelleme bilgisi alınamadı.\nLütfen internet bağlantınızı kontrol edin."));
        break;
    case UpdaterLogic::Check::Untrusted:
        m_label1->setText(QStringLiteral("Güncelleme bilgisi doğrulanamadı.\nNeden: %1.").arg(m_logic.untrustedReason()));
        break;
    case UpdaterLogic::Check::Newer:
        m_label1->setText(QStringLiteral("Güncelleme alanı üzerinde programın daha güncel bir versiyonu bulundu.\nOtomatik güncellemeyi "
                                         "şimdi başlatmak için 'ileri >>' butonuna tıklayın"));
        m_button[0]->setEnabled(true);
        break;
    case UpdaterLogic::Check::Older:
        // Both versions go into one arg() call, which fills the places in a single pass. Chained
        // calls would also replace a "%2" that came in with the offered version's text.
        m_label1->setText(QStringLiteral("Güncelleme alanındaki sürüm (%1) kurulu sürümden (%2) daha yeni değil.\nEski bir sürüm "
                                         "kurulmaz; güncelleme yapılmadı.")
                              .arg(m_logic.offered().text(), m_installed.text()));
        break;
    case UpdaterLogic::Check::Version_Unreadable: {
        QString reason = ProgramVersion::Unreadable_Offer_Text(m_logic.info().version);
        // The text is written to stand inside a sentence; here it opens one. Indexing needs it to
        // be non-empty.
        reason[0] = reason[0].toUpper();
        m_label1->setText(reason + QStringLiteral(".\nSürümü okunamayan bir güncelleme kurulmaz; güncelleme yapılmadı."));
        break;
    }
    case UpdaterLogic::Check::Current:
        m_label1->setText(QStringLiteral("Mevcut sürümünüz zaten güncel görünüyor.\nHerhangi bir güncelleme gerekli değil"));
        break;
    }
    m_button[1]->setEnabled(true);
}

void FormUpdater::Download_Update_Files()
{
    m_label1->setText(QStringLiteral("Lütfen bekleyin. Güncellemeler indiriliyor..."));
    m_button[0]->setEnabled(false);
    m_button[1]->setEnabled(false);
    m_bar->show();
    const int count = int(m_logic.info().files.size());
    // This range holds until the first progress report with a known total. The extra 1 keeps it
    // from being 0 to 0 with an empty file list, which Qt draws as a busy indicator.
    m_bar->setRange(0, count + 1);
    m_bar->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Returns only when the downloads are over; the two callbacks update the window meanwhile.
    const bool ok = m_logic.Download_Update_Files(
        [this](const QString& label) {
            m_label2->setText(label);
            // Paints at once, without waiting for the event loop to turn.
            repaint();
        },
        [this](qint64 received, qint64 total) {
            // An unknown total arrives as -1 and leaves the bar as it was.
            if (total > 0) {
                // The bar counts kilobytes: a file's size need not fit the bar's range.
                m_bar->setRange(0, int(qMax<qint64>(1, total / 1024)));
                m_bar->setValue(int(received / 1024));
            }
        });
    // Qt keeps override cursors on a stack, so each one set needs its own restore, on success and
    // on failure alike.
    QApplication::restoreOverrideCursor();
    m_bar->hide();
    m_label2->clear();
    if (ok) {
        m_label1->setText(QStringLiteral("Dosyalar başarı ile indirildi.\nYeni sürümün yüklenmesi için programın yeniden başlatılması "
                                         "gerekiyor. Programı şimdi yeniden başlatmak için 'Yükle' butonuna tıklayın."));
        // The new caption is what sends the next click to Install_Update_Files().
        m_button[0]->setText(QStringLiteral("Yükle"));
        m_button[0]->setEnabled(true);
        m_button[1]->setText(QStringLiteral("Vazgeç"));
        m_button[1]->setEnabled(true);
    } else {
        m_label1->setText(QStringLiteral("Dosya indirme işlemi başarısız oldu.\nNeden: %1.\nLütfen daha sonra tekrar deneyin.")
                              .arg(m_logic.downloadError()));
        // Any caption other than the download and install ones makes the first button just close
        // the window, so no second attempt starts from here.
        m_button[0]->setText(QStringLiteral("Kapat"));
        m_button[0]->setEnabled(true);
        m_button[1]->hide();
    }
}

void FormUpdater::Install_Update_Files()
{
    // The install runs once: its message box turns the event loop while the window is still up.
    m_button[0]->setEnabled(false);
    m_button[1]->setEnabled(false);
    // Success is reported only if the restart fails, as the first part of that message; a started
    // program needs no box. The window closes either way.
    if (m_logic.Install_Update_Files().ok)
        Restart_Program(QStringLiteral("Güncelleme yüklendi: %1.\n").arg(m_logic.Installed_Text()));
    else
        m_message(QStringLiteral("Kopyalama başarısız oldu"));
    done(QDialog::Accepted);
}

void FormUpdater::Restart_Program(const QString& installed)
{
    const UpdaterLogic::Restart result = m_logic.Restart_Program();
    m_restarted = result == UpdaterLogic::Restart::Started;
    // Whoever ran the updater learns what it did when the program does not come back by itself.
    if (result == UpdaterLogic::Restart::NotAsRoot)
        m_message(installed
                  + QStringLiteral("Güncelleyici yönetici (root) haklarıyla çalıştığı için program yeniden başlatılmadı; "
                                   "programı kendi kullanıcınızla başlatın."));
    else if (result == UpdaterLogic::Restart::Failed)
        m_message(installed + QStringLiteral("Program yeniden başlatılamadı; programı kendiniz başlatın."));
}

void FormUpdater::Button0_Clicked()
{
    // These comparisons must match the captions set in the constructor and in
    // Download_Update_Files() letter for letter. A caption changed in one place only would fall
    // through to closing the window.
    const QString caption = m_button[0]->text();
    if (caption == QStringLiteral("İleri >>"))
        Download_Update_Files();
    else if (caption == QStringLiteral("Yükle"))
        Install_Update_Files();
    else
        done(QDialog::Accepted);
}

void FormUpdater::Button1_Clicked()
{
    // Leaving without an install starts the program again too; the empty text means there is
    // nothing installed to report.
    Restart_Program({});
    done(QDialog::Accepted);
}
