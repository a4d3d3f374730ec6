// Who else holds a lock on a file this process has open, as the kernel tells it: another process
// of this PID namespace or of one of its own is seen whatever /proc/locks shows, and what cannot
// be told counts as held.
#include "FileLockHolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process that holds a read lock on the bytes where the embedded engine keeps its shared lock,
// until its input ends.
constexpr char kHolder[] = "import fcntl, sys\n"
                           "f = open(sys.argv[1], 'rb')\n"
                           "fcntl.lockf(f, fcntl.LOCK_SH, 510, 1073741826)\n"
                           "print('LOCKED', flush=True)\n"
                           "sys.stdin.read()\n";

TEST(FileLockHoldersTest, AnotherProcessIsSeenWhateverItsNamespaceAndDoubtCountsAsHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ORDOLIN.MDB"));
    const QString emptyList = dir.filePath(QStringLiteral("EMPTY-LOCKS"));
    for (const QString& name : {path, emptyList}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // This process has the file open, as the engine has its database.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);

    enum class Holder { None, Here, OwnNamespace };
    enum class List { Proc, Unreadable, Empty };
    struct Case {
        const char* name;
        Holder holder;
        List list;
        bool held;
    };
    const Case cases[] = {
        {"nobody else", Holder::None, List::Proc, false},
        {"nobody else, the list unreadable", Holder::None, List::Unreadable, false},
        {"another process", Holder::Here, List::Proc, true},
        {"another process, the list empty", Holder::Here, List::Empty, true},
        {"another process, the list unreadable", Holder::Here, List::Unreadable, true},
        {"a process in a PID namespace of its own, the list empty", Holder::OwnNamespace, List::Empty, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess holder;
        if (c.holder != Holder::None) {
            QStringList command{QStringLiteral("python3"), QStringLiteral("-c"), QString::fromLatin1(kHolder), path};
            if (c.holder == Holder::OwnNamespace)
                command = QStringList{QStringLiteral("unshare"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                                      QStringLiteral("--mount-proc")}
                    + command;
            holder.start(command.takeFirst(), command);
            ASSERT_TRUE(holder.waitForReadyRead(60000)) << holder.readAllStandardError().toStdString();
            ASSERT_EQ(holder.readLine().trimmed(), "LOCKED") << holder.readAllStandardError().toStdString();
        }
        FileLockHolders::Use_Lock_List_For_Tests(c.list == List::Proc         ? QString()
                                                 : c.list == List::Empty      ? emptyList
                                                                              : dir.filePath(QStringLiteral("NO-LIST")));
        EXPECT_EQ(FileLockHolders::Held_By_Others(quint64(info.st_dev), quint64(info.st_ino)), c.held);
        EXPECT_EQ(FileLockHolders::Path_Held_By_Others(path), c.held);
        if (c.holder != Holder::None) {
            holder.closeWriteChannel();
            EXPECT_TRUE(holder.waitForFinished(60000));
        }
    }
    FileLockHolders::Use_Lock_List_For_Tests({});

    // A file this process has no descriptor of cannot be asked about: it counts as held. A path
    // that names no file is held by nobody.
    const QString other = dir.filePath(QStringLiteral("OTHER.MDB"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(FileLockHolders::Path_Held_By_Others(other));
    EXPECT_FALSE(FileLockHolders::Path_Held_By_Others(dir.filePath(QStringLiteral("NONE.MDB"))));
    EXPECT_TRUE(FileLockHolders::Path_Open_Here(path));
    EXPECT_FALSE(FileLockHolders::Path_Open_Here(other));
    ::close(fd);
}

} // namespace
