// SPDX-License-Identifier: MIT
// The file list follows its folder when another program changes it: here
// the test is that program, adding, removing and renaming pictures with the
// system's own calls while the real window is up. The list shows the change
// without F5, the user's selection kept; a change made while the duplicate
// dialog is up is taken in once it has closed; a burst of files makes a few
// re-reads; the program's own actions are not read twice; and the folder
// itself going away leaves an empty list and one message.
#include "MainFormFixture.h"

#include "common/HeldDecodes.h"
#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"
#include "files/FolderReader.h"
#include "files/FolderWatcher.h"
#include "files/SystemError.h"
#include "mainwindow/FileListFollower.h"
#include "mainwindow/ProgramTexts.h"
#include "mainwindow/TLargeView.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;

namespace {

// Generous: the list shows a change well within a second.
constexpr int Patience = 5000;

QByteArray jpegBytes(quint32 seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    makeTestImage(32, 24, seed).save(&buffer, "jpg");
    return bytes;
}

QByteArray systemName(const QString &path)
{
    return QFile::encodeName(path);
}

// What another program does to the folder, with the system's calls and no
// help from the program's own file layer.
bool writeAsAnotherProgram(const QString &path, quint32 seed = 7)
{
    const QByteArray bytes = jpegBytes(seed);
    const int fd = ::open(systemName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// "add NAME", "remove NAME", "rename FROM TO", and "restore NAME" (moved in
// from another folder, as a restore from the trash does).
bool changeAsAnotherProgram(MainFormRig &rig, const QString &change)
{
    const QStringList words = change.split(QLatin1Char(' '));
    const QString verb = words.value(0);
    if (verb == QLatin1String("add"))
        return writeAsAnotherProgram(rig.picture(words.value(1)));
    if (verb == QLatin1String("remove"))
        return ::unlink(systemName(rig.picture(words.value(1))).constData()) == 0;
    if (verb == QLatin1String("rename"))
        return ::rename(systemName(rig.picture(words.value(1))).constData(),
                   systemName(rig.picture(words.value(2))).constData())
            == 0;
    if (verb == QLatin1String("restore")) {
        const QString aside = rig.tmp.filePath(words.value(1));
        return writeAsAnotherProgram(aside)
            && ::rename(systemName(aside).constData(), systemName(rig.picture(words.value(1))).constData())
            == 0;
    }
    return false;
}

FileListFollower *follower(const MainFormRig &rig)
{
    return rig.form()->findChild<FileListFollower *>(QStringLiteral("FileListFollower"));
}

// The window up on a.jpg, b.jpg and c.jpg with the one of that name picked
// by a click, and the first look at the folder done.
bool startWithPicked(MainFormRig &rig, const QString &picked)
{
    for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
        if (!writeImage(rig.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg"))
            return false;
    }
    rig.start();
    if (!QTest::qWaitForWindowActive(rig.form()) || !clickRow(rig, picked))
        return false;
    FileListFollower *watching = follower(rig);
    return watching && rig.waitUntilShown()
        && QTest::qWaitFor([watching] { return !watching->hasWaitingChange(); }, Patience);
}

QString totalImages(int count)
{
    return QStringLiteral("Total images: ") + QString::number(count);
}

} // namespace

class ListFollowsDiskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsAnotherProgram_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("added before the picked one")
            << "b.jpg" << QStringList { "add a2.jpg" } << QStringList { "a.jpg", "a2.jpg", "b.jpg", "c.jpg" }
            << "b.jpg";
        QTest::newRow("added after it") << "b.jpg" << QStringList { "add d.jpg" }
                                        << QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" } << "b.jpg";
        QTest::newRow("another removed")
            << "b.jpg" << QStringList { "remove a.jpg" } << QStringList { "b.jpg", "c.jpg" } << "b.jpg";
        QTest::newRow("another renamed to the top") << "b.jpg" << QStringList { "rename c.jpg 0.jpg" }
                                                    << QStringList { "0.jpg", "a.jpg", "b.jpg" } << "b.jpg";
        QTest::newRow("restored from elsewhere")
            << "b.jpg" << QStringList { "restore e.jpg" }
            << QStringList { "a.jpg", "b.jpg", "c.jpg", "e.jpg" } << "b.jpg";
        QTest::newRow("no picture, nor a hidden one")
            << "b.jpg" << QStringList { "add notes.txt", "add .d.jpg", "add d.jpg" }
            << QStringList { "a.jpg", "b.jpg", "c.jpg", "d.jpg" } << "b.jpg";
        // Gone: the file that followed it is picked and shown, as after a delete.
        QTest::newRow("the picked one removed")
            << "b.jpg" << QStringList { "remove b.jpg" } << QStringList { "a.jpg", "c.jpg" } << "c.jpg";
        QTest::newRow("the picked one renamed away") << "b.jpg" << QStringList { "rename b.jpg z.jpg" }
                                                     << QStringList { "a.jpg", "c.jpg", "z.jpg" } << "c.jpg";
        QTest::newRow("the picked one and the next removed")
            << "a.jpg" << QStringList { "remove a.jpg", "remove b.jpg" } << QStringList { "c.jpg" }
            << "c.jpg";
        QTest::newRow("the picked one removed, another in its place")
            << "b.jpg" << QStringList { "remove b.jpg", "add bb.jpg" }
            << QStringList { "a.jpg", "bb.jpg", "c.jpg" } << "bb.jpg";
        QTest::newRow("the last one, picked, removed")
            << "c.jpg" << QStringList { "remove c.jpg" } << QStringList { "a.jpg", "b.jpg" } << "";
    }
    void followsAnotherProgram()
    {
        QFETCH(QString, picked);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, listed);
        QFETCH(QString, selected);
        MainFormRig rig;
        QVERIFY(startWithPicked(rig, picked));

        for (const QString &change : std::as_const(changes))
            QVERIFY2(changeAsAnotherProgram(rig, change), qPrintable(change));

        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), listed, Patience);
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.selectedName(), selected);
        QCOMPARE(rig.preview()->fileName(), selected.isEmpty() ? QString() : rig.picture(selected));
        QCOMPARE(rig.label("Label1")->text(), totalImages(int(listed.size())));
        QCOMPARE(QApplication::focusWidget(), rig.list());
        QCOMPARE(rig.messages.errors, QStringList());
        // The keys act on what is selected now.
        if (!selected.isEmpty()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QCOMPARE(rig.list()->selectedIndex(), qMax(0, int(listed.indexOf(selected)) - 1));
        }
    }

    // The large view shows the list's selection: it goes on to the next
    // picture when its own goes away, and closes when none is left.
    void largeViewFollows()
    {
        MainFormRig rig;
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_Return);
        auto *view = rig.form()->findChild<TLargeView *>(QStringLiteral("LargeView"));
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowActive(view));

        QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("remove b.jpg")));
        QTRY_COMPARE_WITH_TIMEOUT(view->fileName(), rig.picture(QStringLiteral("c.jpg")), Patience);
        QVERIFY(view->isOpen());
        QVERIFY2(view->barText().contains(QStringLiteral("2 / 2")), qPrintable(view->barText()));

        QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("remove c.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isOpen(), Patience);
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QCOMPARE(rig.selectedName(), QString());
    }

    // While a picture decodes the list stays as it is; the change shows
    // once the picture does.
    void changeWhileAPictureDecodes()
    {
        MainFormRig rig;
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        HeldDecodes decodes;
        QVERIFY(pickWhileHeld(rig, decodes, QStringLiteral("a.jpg")));
        const QStringList before = rig.list()->names();

        QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("add d.jpg")));
        QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("remove c.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(follower(rig)->holdsChangeBack(), Patience);
        QVERIFY(rig.form()->isBusy());
        QCOMPARE(rig.list()->names(), before);

        decodes.release();
        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), QStringList({ "a.jpg", "b.jpg", "d.jpg" }), Patience);
        QVERIFY(rig.waitUntilShown());
        QCOMPARE(rig.selectedName(), QStringLiteral("a.jpg"));
        QCOMPARE(rig.preview()->fileName(), rig.picture(QStringLiteral("a.jpg")));
        QCOMPARE(rig.label("Label1")->text(), totalImages(3));
    }

    // While the duplicate dialog is up the list stays as the user saw it
    // when the dialog came; what changed meanwhile shows once it closed.
    void changeWhileTheDuplicateDialogIsUp()
    {
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep");
        QVERIFY(!keep.isEmpty());
        QVERIFY(writeFile(keep + QStringLiteral("/b.jpg"), "the picture filed before"));
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        const QStringList before = rig.list()->names();

        ModalScript script;
        script.on("OverForm", [&](QDialog *dialog) {
            QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("add d.jpg")));
            QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("remove a.jpg")));
            QTRY_VERIFY_WITH_TIMEOUT(follower(rig)->holdsChangeBack(), Patience);
            QCOMPARE(rig.list()->names(), before);
            // Overwrite, in copy mode: the picture stays here, and filing
            // it has no cause to read the list.
            QTest::mouseClick(child<QPushButton>(dialog, "Button3"), Qt::LeftButton);
        });
        rig.clickTarget(0);
        QVERIFY2(script.finished(), qPrintable(script.failure()));

        QCOMPARE(readFile(keep + QStringLiteral("/b.jpg")), readFile(rig.picture(QStringLiteral("b.jpg"))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), QStringList({ "b.jpg", "c.jpg", "d.jpg" }), Patience);
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.messages.errors, QStringList());
    }

    // A thousand pictures written at once by an import: a few re-reads, not
    // a thousand, and the picture shown stays.
    void burstOfFilesIsReadOnce()
    {
        MainFormRig rig;
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        QSignalSpy rereads(rig.list()->model(), &QAbstractItemModel::modelReset);
        const QByteArray bytes = jpegBytes(3);
        QStringList listed = rig.list()->names();
        for (int i = 0; i < 1000; ++i) {
            const QString name = QStringLiteral("import-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            const int fd = ::open(
                systemName(rig.picture(name)).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
            QCOMPARE(::close(fd), 0);
            listed << name;
        }
        std::sort(listed.begin(), listed.end(), files::FolderReader::nameLess);

        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), listed, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!follower(rig)->hasWaitingChange(), Patience);
        QVERIFY2(rereads.count() <= 3, qPrintable(QString::number(rereads.count())));
        QCOMPARE(rig.selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.preview()->fileName(), rig.picture(QStringLiteral("b.jpg")));
        QCOMPARE(rig.label("Label1")->text(), totalImages(1003));
    }

    // The program's own actions read the list themselves: the change they
    // made is not read a second time.
    void ownActionsAreReadOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Del") << "Del";
        QTest::newRow("filing by move") << "1";
        QTest::newRow("Undo of the move") << "undo";
    }
    void ownActionsAreReadOnce()
    {
        QFETCH(QString, action);
        MainFormRig rig;
        const QString keep = rig.withOneTarget(QStringLiteral("keep"), "Keep", true);
        QVERIFY(!keep.isEmpty());
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        FileListFollower *watching = follower(rig);
        auto *told = watching->findChild<files::FolderWatcher *>();
        QVERIFY(told);
        QVERIFY(rig.mainWindowActive());
        if (action == QLatin1String("undo")) {
            QSignalSpy moved(told, &files::FolderWatcher::changed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
            QVERIFY(rig.waitUntilShown());
            QTRY_VERIFY_WITH_TIMEOUT(moved.count() > 0, Patience);
            QTRY_VERIFY_WITH_TIMEOUT(!watching->hasWaitingChange(), Patience);
            QCOMPARE(rig.list()->names(), QStringList({ "a.jpg", "c.jpg" }));
        }
        QSignalSpy rereads(rig.list()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(told, &files::FolderWatcher::changed);

        if (action == QLatin1String("Del"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        else if (action == QLatin1String("1"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(rig.waitUntilShown());
        const qsizetype byTheAction = rereads.count();
        QVERIFY(byTheAction >= 1);
        const QStringList listed = rig.list()->names();
        const QString selected = rig.selectedName();

        // The change the action made reaches the watch, which finds the list
        // as it is.
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() > 0, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(!watching->hasWaitingChange(), Patience);
        QCOMPARE(rereads.count(), byTheAction);
        QCOMPARE(rig.list()->names(), listed);
        QCOMPARE(rig.selectedName(), selected);
        QCOMPARE(rig.messages.errors, QStringList());
    }

    // The open folder itself removed, or renamed away: an empty list, one
    // message, nothing picked; Del then does nothing. Once the folder is
    // back F5 reads it, and the list follows it again.
    void theFolderGoesAway_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("removed") << false;
        QTest::newRow("renamed away") << true;
    }
    void theFolderGoesAway()
    {
        QFETCH(bool, renamed);
        MainFormRig rig;
        QVERIFY(startWithPicked(rig, QStringLiteral("b.jpg")));
        const QByteArray folder = systemName(rig.pics);
        if (renamed) {
            QCOMPARE(::rename(folder.constData(),
                         systemName(rig.tmp.filePath(QStringLiteral("elsewhere"))).constData()),
                0);
        } else {
            for (const QString &name : rig.list()->names())
                QCOMPARE(::unlink(systemName(rig.picture(name)).constData()), 0);
            QCOMPARE(::rmdir(folder.constData()), 0);
        }

        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), QStringList(), Patience);
        QCOMPARE(rig.selectedName(), QString());
        QCOMPARE(rig.preview()->fileName(), QString());
        QCOMPARE(rig.label("Label1")->text(), totalImages(0));
        QCOMPARE(
            rig.messages.errors, QStringList { folderLostMessage(rig.pics, files::systemErrorText(ENOENT)) });
        QVERIFY(rig.mainWindowActive());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QVERIFY(rig.nothingCounted());

        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        QVERIFY(writeAsAnotherProgram(rig.picture(QStringLiteral("a.jpg"))));
        QTest::keyClick(rig.keyReceiver(), Qt::Key_F5);
        QCOMPARE(rig.list()->names(), QStringList { "a.jpg" });
        QVERIFY(changeAsAnotherProgram(rig, QStringLiteral("add b.jpg")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.list()->names(), QStringList({ "a.jpg", "b.jpg" }), Patience);
        QCOMPARE(rig.messages.errors.size(), 1);
    }
};

VORNET_TEST(ListFollowsDiskTest)
#include "tst_listfollowsdisk.moc"
