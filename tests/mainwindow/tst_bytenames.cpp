// SPDX-License-Identifier: MIT
// File names are bytes: two Latin-1 names and the UTF-8 name that Qt's own
// decoding would give both are three entries, and each previews, deletes
// and files its own file, also into a target whose name is not UTF-8.
#include "MainFormFixture.h"
#include "common/ImageFixtures.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"
#include "mainwindow/TLargeView.h"

#include <QApplication>
#include <QStyledItemDelegate>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using files::fromFileName;
using files::toFileName;

namespace {

const QByteArray Names[] = { "caf\xe9.jpg", "caf\xe8.jpg", "caf\xef\xbf\xbd.jpg" };
// Each picture has a size of its own, so that the preview tells them apart.
const int Sides[] = { 10, 20, 30 };

struct ByteNamesRig
{
    ByteNamesRig()
    {
        pics = toFileName(rig.pics).value();
        target = toFileName(rig.tmp.path()).value() + "/Sortiert \xe4";
        ok = ::mkdir(target.constData(), 0755) == 0;
        for (int i = 0; i < 3 && ok; ++i) {
            const QString made = rig.tmp.filePath(QStringLiteral("made.jpg"));
            ok = writeImage(made, makeTestImage(Sides[i], Sides[i]), "jpg");
            pictures[i] = readFile(made);
            ok = ok && QFile::remove(made) && writeBytes(pics + '/' + Names[i], pictures[i]);
        }
        ok = ok
            && writeFile(rig.settingsPath,
                "[Options]\nUse Targets=1\n[Other]\nCurrent Directory=" + pics
                    + "\n[Targets]\nTarget 1 Name=Keep\n" + "Target 1 Directory=" + target + "\n");
    }
    ~ByteNamesRig()
    {
        rig.stop();
        // QTemporaryDir cannot remove names that are not UTF-8 itself.
        removeTree(rig.tmp.path());
    }
    QString name(int i) const { return fromFileName(Names[i]); }
    bool present(int i) const { return ::access((pics + '/' + Names[i]).constData(), F_OK) == 0; }

    MainFormRig rig;
    QByteArray pics;
    QByteArray target;
    QByteArray pictures[3];
    bool ok = false;
};

} // namespace

class ByteNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEntryIsItsOwnFile_data()
    {
        QTest::addColumn<int>("entry");
        QTest::newRow("Latin-1 e acute") << 0;
        QTest::newRow("Latin-1 e grave") << 1;
        QTest::newRow("UTF-8 replacement character") << 2;
    }
    void everyEntryIsItsOwnFile()
    {
        QFETCH(int, entry);
        ByteNamesRig names;
        QVERIFY(names.ok);
        MainFormRig &rig = names.rig;
        rig.start();
        QVERIFY(QTest::qWaitForWindowActive(rig.form()));
        QCOMPARE(rig.list()->count(), 3);
        // Listed apart; drawn with U+FFFD where a byte is not UTF-8.
        const QModelIndex row
            = rig.list()->model()->index(int(rig.list()->names().indexOf(names.name(entry))), 0);
        QVERIFY(row.isValid());
        const auto *delegate = qobject_cast<QStyledItemDelegate *>(rig.list()->itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(row.data(), QLocale()), QStringLiteral("caf\uFFFD.jpg"));

        QVERIFY(rig.select(names.name(entry)));
        const QString side = QString::number(Sides[entry]);
        QCOMPARE(rig.label("Label3")->text(), QStringLiteral("Image resolution: %1 x %1").arg(side));

        // The large view shows this file, its name drawn as in the list.
        QTest::keyClick(rig.list(), Qt::Key_Return);
        auto *view = rig.form()->findChild<TLargeView *>(QStringLiteral("LargeView"));
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(view->fileName(), rig.picture(names.name(entry)));
        QVERIFY(view->barText().startsWith(QStringLiteral("caf\uFFFD.jpg    ")));
        QVERIFY(view->barText().contains(QStringLiteral("    %1 x %1").arg(side)));
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), rig.list());

        // Filed by a click on the target: a copy of exactly this file.
        rig.clickTarget(0);
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join(QLatin1Char('\n'))));
        QCOMPARE(readBytes(names.target + '/' + Names[entry]), names.pictures[entry]);

        // Del deletes this file and no other.
        QCOMPARE(rig.selectedName(), names.name(entry));
        QTest::keyClick(rig.list(), Qt::Key_Delete);
        QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join(QLatin1Char('\n'))));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(names.present(i), i != entry);
        QCOMPARE(rig.list()->count(), 2);
        QVERIFY(!rig.list()->names().contains(names.name(entry)));

        // The target folder's name is saved as its bytes.
        rig.stop();
        QVERIFY(readFile(rig.settingsPath).contains("\nTarget 1 Directory=" + names.target + "\n"));
    }
};

VORNET_TEST(ByteNamesTest)
#include "tst_bytenames.moc"
