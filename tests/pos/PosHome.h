#pragma once

#include "ModuleTavlo.h"
#include "SettingsStore.h"
#include "TavloContext.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A home of its own for a point-of-sale start: documents, settings, temporary folder and the
// program folder with its profile and a small picture archive.
class PosHome
{
public:
    PosHome()
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", path(QStringLiteral("tmp")).toUtf8());
        QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
        QDir(m_dir.path()).mkpath(QStringLiteral("prog"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Documents"));
        QFile::copy(QStringLiteral(SHIPPED_LOCAL_XML), path(QStringLiteral("prog/LOCAL.XML")));
        writeArchive({{QStringLiteral("Okey.png"), QByteArray("okey")}, {QStringLiteral("Needle.Png"), QByteArray("n")}});
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString settingsFile() const { return path(QStringLiteral("config/Marvane Software/Ordolin.ini")); }

    void writeArchive(const QList<std::pair<QString, QByteArray>>& files)
    {
        ModuleTavlo::Write_Icon_Archive(path(QStringLiteral("prog/ImagesDB.arch")), files);
    }

    // Points the point of sale's settings at the test's database.
    void useDatabase(const TestDatabase& t)
    {
        SettingsStore s(settingsFile());
        const QString group = QStringLiteral("Ordolin/Tavlo");
        if (t.engine() == Engine::Postgres)
            s.setValue(group, QStringLiteral("SQL Server Connection String"), t.connectionString());
        else
            s.setValue(group, QStringLiteral("ORDOLIN Database"), t.connectionString());
    }

    std::unique_ptr<TavloContext> context() const
    {
        auto ctx = std::make_unique<TavloContext>();
        ctx->Program_Folder = path(QStringLiteral("prog"));
        ctx->Settings = SettingsStore(settingsFile());
        return ctx;
    }

    // The log of the point of sale, once the start-up has found its folder.
    QString log() const
    {
        QFile f(path(QStringLiteral("Documents/Ordolin/Logs/TAVLO.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
};

// A database test with a point-of-sale home whose settings name the test's database.
class PosHomeTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        m_home = std::make_unique<PosHome>();
        m_home->useDatabase(testDb());
    }
    // The point of sale's context after its start-up as the entry runs it on workstation
    // "KASA"; a start that fails is a test failure.
    std::unique_ptr<TavloContext> startedContext()
    {
        auto ctx = m_home->context();
        ModuleTavlo::Startup_Hooks hooks;
        hooks.computerName = [] { return QStringLiteral("KASA"); };
        const auto out = ModuleTavlo::Run_Startup(*ctx, hooks);
        if (!out.started)
            ADD_FAILURE() << out.texts.join(QLatin1Char('\n')).toStdString();
        return ctx;
    }
    std::unique_ptr<PosHome> m_home;
};
