// SPDX-License-Identifier: MIT
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"
#include "common/UserInput.h"
#include "controls/DriveComboBox.h"
#include "files/MountTable.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vornet::controls::DriveComboBox;
using vornet::files::MountTable;
using namespace vornet::test;

class DriveComboBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void driveSelectorFollowsTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DriveComboBox combo;
        TmpfsMount mount(dir.path(), 1 << 20);
        if (!mount.isValid())
            VORNET_MISSING_FIXTURE(mount.error());
        const QString mountPoint = QFileInfo(mount.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(mount.path() + QStringLiteral("/sub/deeper")));
        QSignalSpy changed(&combo, &DriveComboBox::driveChanged);

        // Mounted after the selector was made: it is found all the same.
        QCOMPARE(combo.setDirectory(mount.path() + QStringLiteral("/sub/deeper")).result,
            MountTable::ReadResult::Read);
        QCOMPARE(combo.drive(), mountPoint);
        QCOMPARE(combo.currentText(), mountPoint);
        QVERIFY(combo.findText(QStringLiteral("/")) >= 0);

        // The volume is where the folder really is, not where a link to it lies.
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(mount.path() + QStringLiteral("/sub"), link));
        combo.setDirectory(QStringLiteral("/"));
        QCOMPARE(combo.drive(), QStringLiteral("/"));
        combo.setDirectory(link);
        QCOMPARE(combo.drive(), mountPoint);

        // A folder on a volume the list leaves out brings its volume in.
        combo.setDirectory(QStringLiteral("/proc/self"));
        QCOMPARE(combo.drive(), QStringLiteral("/proc"));
        QCOMPARE(combo.currentText(), QStringLiteral("/proc"));

        QCOMPARE(changed.count(), 0);

        // A choice made with the keys is the user's and is announced.
        combo.setDirectory(mount.path());
        QVERIFY(combo.currentIndex() > 0);
        combo.show();
        QVERIFY(QTest::qWaitForWindowActive(&combo));
        QCOMPARE(QApplication::focusWidget(), &combo);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(combo.drive(), QStringLiteral("/"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("/"));

        // So is one made in the dropped-down list.
        QVERIFY(chooseFromList(&combo, mountPoint));
        QCOMPARE(combo.drive(), mountPoint);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), mountPoint);
    }
};

VORNET_TEST(DriveComboBoxTest)
#include "tst_drivecombobox.moc"
