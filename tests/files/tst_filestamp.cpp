// SPDX-License-Identifier: MIT
// FileStamp::surelyNone(), which lets Undo give up a step for good: true only
// when the system says for sure that no regular file is at the path, never
// when it merely could not look.
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "files/FileStamp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vornet::files;
using namespace vornet::test;

class FileStampTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void surelyNone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("none");
        QTest::newRow("a regular file") << "file" << false;
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a folder") << "folder" << true;
        QTest::newRow("below a file") << "below a file" << true;
        QTest::newRow("a symlink to nothing") << "dangling" << true;
        QTest::newRow("a symlink loop") << "loop" << true;
        // The system cannot look: it says nothing about what is there.
        QTest::newRow("a name too long to look up") << "too long" << false;
        QTest::newRow("in a folder that may not be searched") << "no search" << false;
    }
    void surelyNone()
    {
        QFETCH(QString, what);
        QFETCH(bool, none);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString file = tmp.filePath(QStringLiteral("a.jpg"));
        QVERIFY(writeFile(file, "picture"));
        QString path = file;
        if (what == QLatin1String("nothing")) {
            path = tmp.filePath(QStringLiteral("b.jpg"));
        } else if (what == QLatin1String("folder")) {
            path = tmp.path();
        } else if (what == QLatin1String("below a file")) {
            path = file + QStringLiteral("/x.jpg");
        } else if (what == QLatin1String("dangling")) {
            path = tmp.filePath(QStringLiteral("link.jpg"));
            QVERIFY(QFile::link(tmp.filePath(QStringLiteral("gone.jpg")), path));
        } else if (what == QLatin1String("loop")) {
            path = tmp.filePath(QStringLiteral("loop.jpg"));
            QVERIFY(QFile::link(path, path));
        } else if (what == QLatin1String("too long")) {
            path = tmp.filePath(QString(300, QLatin1Char('x')));
        } else if (what == QLatin1String("no search")) {
            if (::geteuid() == 0)
                QSKIP("root searches every folder");
            const QString closed = tmp.filePath(QStringLiteral("closed"));
            QVERIFY(QDir().mkdir(closed));
            path = closed + QStringLiteral("/a.jpg");
            QVERIFY(writeFile(path, "picture"));
            QVERIFY(QFile::setPermissions(closed, QFileDevice::Permissions()));
        }
        const bool surelyNone = FileStamp::surelyNone(path);
        if (what == QLatin1String("no search"))
            QFile::setPermissions(tmp.filePath(QStringLiteral("closed")),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(surelyNone, none);
        // Where it is not sure, of() gives nothing too, or a stamp.
        if (!none && what != QLatin1String("file"))
            QVERIFY(!FileStamp::of(path));
    }
};

VORNET_TEST(FileStampTest)
#include "tst_filestamp.moc"
