// SPDX-License-Identifier: MIT
// Links met while filing: a selected file that is a symbolic link, and a name
// in the target that is a symbolic or hard link to the picture being filed.
// A link is never written through and never truncates what it points to.
#include "common/CountingFaultInjector.h"
#include "common/FilingRig.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornet;
using namespace vornet::test;
using actions::DuplicateOutcome;
using Call = files::FaultInjector::Call;

namespace {

// Checks that filing pictures treats links correctly, by building small folder trees in a
// temporary directory and comparing what is on disk before and after. Two tests go through
// FilingRig, which selects a picture and clicks as a user would; the third calls copyFile directly
// with injected failures. The helpers here use lstat, because a plain stat would follow a symbolic
// link and report on the picture behind it. Tests create the picture first, then the link, then
// the rig or service that acts on them, and finally compare contents, folder listings and
// counters.
bool lstatOf(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

// Also false when nothing exists at the path, so a negated check proves little until the file has
// been read as well.
bool isSymlink(const QString &path)
{
    struct stat st;
    return lstatOf(path, &st) && S_ISLNK(st.st_mode);
}

// Any kind other than "symlink" makes a hard link, so a misspelt kind in a data row goes unnoticed
// here. A symbolic link stores the target text exactly as given, even a relative one; a hard link
// needs an existing target on the same file system.
bool makeLink(const QString &kind, const QString &target, const QString &link)
{
    const QByteArray from = QFile::encodeName(target);
    const QByteArray to = QFile::encodeName(link);
    return kind == QLatin1String("symlink") ? ::symlink(from.constData(), to.constData()) == 0
                                            : ::link(from.constData(), to.constData()) == 0;
}

} // namespace

class LinksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectedSymlink_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("delete removes the link") << "delete";
        QTest::newRow("copy files the picture") << "copy";
        QTest::newRow("move within one file system files the picture") << "move";
        QTest::newRow("move of a relative link files the picture") << "move relative";
        QTest::newRow("move to another file system files the picture") << "move across";
    }
    void selectedSymlink()
    {
        QFETCH(QString, action);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        const QString store = tmp.filePath(QStringLiteral("store"));
        QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(store) && QDir().mkpath(target));
        std::unique_ptr<TmpfsMount> other;
        if (action == QLatin1String("move across")) {
            other = std::make_unique<TmpfsMount>(tmp.path(), 4 << 20, QStringLiteral("other"));
            if (!other->isValid())
                VORNET_MISSING_FIXTURE(other->error());
            target = other->path();
        }
        const QByteArray bytes(120 * 1024, 'p');
        const QString picture = store + QStringLiteral("/real.jpg");
        QVERIFY(writeFile(picture, bytes));
        // A relative link would dangle once renamed into another folder.
        const QString linkText
            = action == QLatin1String("move relative") ? QStringLiteral("../store/real.jpg") : picture;
        QVERIFY(makeLink(QStringLiteral("symlink"), linkText, pics + QStringLiteral("/link.jpg")));
        QVERIFY(writeFile(pics + QStringLiteral("/next.jpg"), "n"));

        FilingRig rig(pics, target, action.startsWith(QLatin1String("move")));
        QVERIFY(rig.select(QStringLiteral("link.jpg")));
        if (action == QLatin1String("delete"))
            rig.actionsPtr->DeleteClick();
        else
            rig.clickSlot(1);

        QVERIFY(rig.messages.warnings.isEmpty());
        QCOMPARE(readFile(picture), bytes);
        QCOMPARE(allEntries(store), QStringList { QStringLiteral("real.jpg") });
        const QString filed = target + QStringLiteral("/link.jpg");
        if (action == QLatin1String("delete")) {
            QCOMPARE(allEntries(pics), QStringList { QStringLiteral("next.jpg") });
            QCOMPARE(rig.counters.totals().TotalFilesDeleted, 1);
            QVERIFY(allEntries(target).isEmpty());
        } else if (action == QLatin1String("copy")) {
            QVERIFY(isSymlink(pics + QStringLiteral("/link.jpg")));
            QVERIFY(!isSymlink(filed));
            QCOMPARE(readFile(filed), bytes);
            QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        } else {
            QCOMPARE(allEntries(pics), QStringList { QStringLiteral("next.jpg") });
            // The link goes; the target gets the picture itself, never a
            // link that would lead nowhere from its new folder.
            QVERIFY(!isSymlink(filed));
            QCOMPARE(readFile(filed), bytes);
            QCOMPARE(rig.counters.totals().TotalFilesTransferred, 1);
        }
    }

    // The target's name leads to the selected picture itself: there is no
    // duplicate, and the dialog (whose Overwrite or Delete would act on the
    // one picture) never comes up.
    void targetNameLinksToTheSource_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moveFiles");
        // Two kinds times two modes give four rows, named "symlink, copy" to "hard link, move".
        for (const char *kind : { "symlink", "hard link" }) {
            QTest::addRow("%s, copy", kind) << kind << false;
            QTest::addRow("%s, move", kind) << kind << true;
        }
    }
    void targetNameLinksToTheSource()
    {
        QFETCH(QString, kind);
        QFETCH(bool, moveFiles);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString pics = tmp.filePath(QStringLiteral("pics"));
        const QString target = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(pics) && QDir().mkpath(target));
        const QByteArray bytes(90 * 1024, 's');
        const QString source = pics + QStringLiteral("/b.jpg");
        const QString name = target + QStringLiteral("/b.jpg");
        QVERIFY(writeFile(source, bytes));
        QVERIFY(makeLink(kind, source, name));

        FilingRig rig(pics, target, moveFiles);
        // An answer is ready in case the dialog does come up: Overwrite is the choice that would
        // endanger the single picture. The empty prepared list below shows that it was not asked
        // for.
        rig.resolver->answer(DuplicateOutcome::Overwrite);
        QVERIFY(rig.select(QStringLiteral("b.jpg")));
        rig.clickSlot(1);

        QCOMPARE(rig.resolver->prepared, QStringList());
        QCOMPARE(
            rig.messages.warnings, QStringList { QStringLiteral("Source and destination are the same!") });
        QCOMPARE(rig.messages.warningButtons.at(0), actions::MessageService::WarningButtons::Abort);
        QCOMPARE(readFile(source), bytes);
        // The name must still be the kind of entry it was: a symbolic link stays one, and a hard
        // link still reads as a regular file.
        QCOMPARE(isSymlink(name), kind == QLatin1String("symlink"));
        QCOMPARE(readFile(name), bytes);
        QCOMPARE(allEntries(target), QStringList { QStringLiteral("b.jpg") });
        QCOMPARE(rig.counters.totals().TotalFilesTransferred, 0);
        // The refused picture stays selected and nothing is counted as transferred, in move mode
        // as well.
        QCOMPARE(rig.view->selectedName(), QStringLiteral("b.jpg"));
        QCOMPARE(rig.view->overlay, QString());
    }

    // The name became a link to the source only after the early look: the
    // copy must refuse it when it publishes, not write through it.
    void linkAppearingLateIsNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hidden"); // no unnamed temporary file: a hidden name and a no-replace rename
        QTest::newRow("symlink") << "symlink" << false;
        QTest::newRow("hard link") << "hard link" << false;
        QTest::newRow("symlink, hidden temporary name") << "symlink" << true;
        QTest::newRow("hard link, hidden temporary name") << "hard link" << true;
    }
    void linkAppearingLateIsNeverWrittenThrough()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hidden);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString source = tmp.filePath(QStringLiteral("b.jpg"));
        const QString folder = tmp.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray bytes(150 * 1024, 'h');
        QVERIFY(writeFile(source, bytes));
        const QString name = folder + QStringLiteral("/b.jpg");
        QVERIFY(makeLink(kind, source, name));

        // The service is called without the rig, so no click handling can turn the name down first
        // and copyFile itself has to refuse.
        files::FileServices files(TestTemporaryPrefix);
        test::CountingFaultInjector injector;
        // The destination's stat (the second one, after the source's) misses the link.
        injector.failNext(Call::Stat, ENOENT, 1, 1);
        // Makes opening an unnamed temporary file fail as on a file system that lacks them, which
        // drives the copy to its hidden-name path. Both ways of publishing must end in the same
        // refusal.
        if (hidden)
            injector.failAlways(Call::OpenTmpFile, EOPNOTSUPP);
        files.setFaultInjector(&injector);
        const files::FileOutcome outcome = files.copyFile(source, name);
        // Guards the test itself: with fewer than two stats the injected miss would not have
        // happened, and the refusal could have come from the early look.
        QCOMPARE(injector.callCount(Call::Stat) >= 2, true);
        // Compared as int so that a mismatch prints both values.
        QCOMPARE(int(outcome.result), int(files::FileResult::TargetExists));
        QCOMPARE(readFile(source), bytes);
        QCOMPARE(QFileInfo(source).size(), qint64(bytes.size()));
        QCOMPARE(isSymlink(name), kind == QLatin1String("symlink"));
        // The link is still the sole entry listed, so the refused copy left no second name beside
        // it.
        QCOMPARE(allEntries(folder), QStringList { QStringLiteral("b.jpg") });
    }
};

VORNET_TEST(LinksTest)
#include "tst_links.moc"
