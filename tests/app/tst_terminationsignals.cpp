// SPDX-License-Identifier: MIT
// Signals to end the program, taken by the event loop: the real signals,
// raised in this process, with the real windows and their modal dialogs
// running in the application's own event loop.
#include "app/EndOnRequest.h"
#include "app/TerminationSignals.h"
#include "common/IniValue.h"
#include "common/TestRegistry.h"
#include "dialogs/DialogFixtures.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TOverForm.h"
#include "imaging/DecodeBudget.h"
#include "mainwindow/MainFormFixture.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include <signal.h>

using namespace vornet;
using namespace vornet::test;

namespace {

void addSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void (*handlerOf(int signalNumber))(int)
{
    struct sigaction now = {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

// The program's own loop as main() runs it: the work starts from inside it,
// the loop returns on the request to end, and then the main window closes.
void runAsTheProgram(EndOnRequest &end, const std::function<void()> &work)
{
    QTimer::singleShot(0, qApp, work);
    QApplication::exec();
    end.finish();
}

} // namespace

class TerminationSignalsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSignalComesFromTheEventLoop_data() { addSignalRows(); }
    void eachSignalComesFromTheEventLoop()
    {
        QFETCH(int, signalNumber);
        const auto before = handlerOf(signalNumber);
        {
            TerminationSignals termination;
            QVERIFY2(termination.isValid(), qPrintable(termination.error()));
            QSignalSpy received(&termination, &TerminationSignals::received);
            QCOMPARE(::raise(signalNumber), 0);
            // The handler only wrote to the pipe; the loop delivers it.
            QCOMPARE(received.count(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 30000);
            QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        }
        QVERIFY(handlerOf(signalNumber) == before);
    }

    void signalsInARowEachCome()
    {
        TerminationSignals termination;
        QVERIFY2(termination.isValid(), qPrintable(termination.error()));
        QSignalSpy received(&termination, &TerminationSignals::received);
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 30000);
        QCOMPARE(received.at(0).at(0).toInt(), int(SIGTERM));
        QCOMPARE(received.at(1).at(0).toInt(), int(SIGHUP));
    }

    void onlyOneAtATime()
    {
        TerminationSignals first;
        QVERIFY(first.isValid());
        const auto installed = handlerOf(SIGTERM);
        {
            TerminationSignals second;
            QVERIFY(!second.isValid());
            QVERIFY(!second.error().isEmpty());
        }
        // The one that failed leaves the first one's handler alone.
        QVERIFY(handlerOf(SIGTERM) == installed);
        QSignalSpy received(&first, &TerminationSignals::received);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 30000);
    }
};

class EndOnSignalTest : public QObject
{
    Q_OBJECT

private:
    // A window on a.jpg, b.jpg and c.jpg with the target Keep, which holds
    // another b.jpg.
    struct Rig
    {
        MainFormRig main;
        QString keep;
        QByteArray keptB, incomingB;
        TerminationSignals termination;
        std::unique_ptr<EndOnRequest> end;
    };

    bool prepare(Rig &rig)
    {
        rig.keep = rig.main.withOneTarget(QStringLiteral("keep"), "Keep");
        if (rig.keep.isEmpty())
            return false;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg" }) {
            if (!writeImage(rig.main.picture(QLatin1String(name)), makeTestImage(64, 48), "jpg", false, 4096))
                return false;
        }
        if (!writeImage(rig.keep + QStringLiteral("/b.jpg"), makeTestImage(40, 30, 7), "jpg"))
            return false;
        rig.keptB = readFile(rig.keep + QStringLiteral("/b.jpg"));
        rig.incomingB = readFile(rig.main.picture(QStringLiteral("b.jpg")));
        return true;
    }

    // The windows with the signals taken as requests to end, as main() has them.
    bool launch(Rig &rig, bool show = true)
    {
        if (!prepare(rig) || !rig.termination.isValid())
            return false;
        rig.main.start(show);
        rig.end = std::make_unique<EndOnRequest>(rig.main.form());
        connect(&rig.termination, &TerminationSignals::received, rig.end.get(), &EndOnRequest::request);
        return !show || QTest::qWaitForWindowActive(rig.main.form());
    }

    void checkSaved(const Rig &rig, const char *deleted)
    {
        const QString &ini = rig.main.settingsPath;
        QCOMPARE(iniValue(readFile(ini), QStringLiteral("Other"), QStringLiteral("Current Directory")),
            rig.main.pics);
        QCOMPARE(iniValue(readFile(ini), QStringLiteral("Options"), QStringLiteral("Use Targets")),
            QStringLiteral("1"));
        QCOMPARE(iniValue(readFile(ini), QStringLiteral("Targets"), QStringLiteral("Target 1 Name")),
            QStringLiteral("Keep"));
        QCOMPARE(iniValue(readFile(ini), QStringLiteral("Statistics"), QStringLiteral("Total Files Deleted")),
            QLatin1String(deleted));
    }

private Q_SLOTS:
    void duplicateDialogEndsAsCancelAndTheFilingFirst_data() { addSignalRows(); }
    void duplicateDialogEndsAsCancelAndTheFilingFirst()
    {
        QFETCH(int, signalNumber);
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        QVERIFY(rig.main.select(QStringLiteral("a.jpg")));
        QTest::keyClick(rig.main.list(), Qt::Key_Delete);
        QTRY_COMPARE(rig.main.selectedName(), QStringLiteral("b.jpg"));
        QVERIFY(rig.main.waitUntilShown());

        auto *overForm = rig.main.control<TOverForm>("OverForm");
        QSignalSpy ended(overForm, &QDialog::finished);
        ModalScript script;
        script.on("OverForm", [&](QDialog *) { QCOMPARE(::raise(signalNumber), 0); });
        bool openAfterTheFiling = false;
        runAsTheProgram(end, [&] {
            rig.main.clickTarget(0);
            // The filing has returned, and the window is still open.
            openAfterTheFiling = rig.main.form()->isVisible();
        });
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(openAfterTheFiling);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), ModalResult::Cancel);
        QVERIFY(!rig.main.form()->isVisible());
        QVERIFY(end.isRequested());
        // Cancel leaves both pictures as they were.
        QCOMPARE(readFile(rig.main.picture(QStringLiteral("b.jpg"))), rig.incomingB);
        QCOMPARE(readFile(rig.keep + QStringLiteral("/b.jpg")), rig.keptB);
        QCOMPARE(allEntries(rig.keep), QStringList { "b.jpg" });
        QCOMPARE(allEntries(rig.main.pics), QStringList({ "b.jpg", "c.jpg" }));
        checkSaved(rig, "1");
    }

    // A signal while the selected picture decodes: the loop returns at once
    // (the window's thread waits for no decoding), the window closes and
    // saves what was done before, and the decoding is dropped.
    void signalDuringADecodingEndsAsAClose_data() { addSignalRows(); }
    void signalDuringADecodingEndsAsAClose()
    {
        QFETCH(int, signalNumber);
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        // c.jpg is decoded when it is picked, not read ahead.
        rig.main.preview()->setReadAheadEnabled(false);
        QVERIFY(rig.main.select(QStringLiteral("a.jpg")));
        QTest::keyClick(rig.main.list(), Qt::Key_Delete);
        QVERIFY(rig.main.waitUntilShown());
        QCOMPARE(rig.main.selectedName(), QStringLiteral("b.jpg"));
        HeldDecodes decodes;
        bool busy = false;
        runAsTheProgram(end, [&] {
            busy = pickWhileHeld(rig.main, decodes, QStringLiteral("c.jpg"));
            QCOMPARE(::raise(signalNumber), 0);
        });
        QVERIFY(busy);
        QVERIFY(end.isRequested());
        QVERIFY(!rig.main.form()->isVisible());
        QVERIFY(!rig.main.preview()->isLoading());
        checkSaved(rig, "1");
        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QTRY_COMPARE(imaging::DecodeBudget::shared().bytesInUse(), qint64(0));
        QCOMPARE(allEntries(rig.main.pics), QStringList({ "b.jpg", "c.jpg" }));
    }

    // The same while the duplicate dialog decodes the existing picture: the
    // dialog ends as Cancel, nothing is filed, and the settings are saved.
    void signalWhileTheDialogDecodesLeavesBothPictures()
    {
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        QVERIFY(rig.main.select(QStringLiteral("b.jpg")));
        HeldDecodes decodes;
        decodes.holdShown(rig.keep + QStringLiteral("/b.jpg"));
        auto *overForm = rig.main.control<TOverForm>("OverForm");
        QSignalSpy ended(overForm, &QDialog::finished);
        bool choicesWaited = false;
        // Raised while the dialog is up and its existing picture still held.
        QTimer raiser;
        raiser.setInterval(10);
        connect(&raiser, &QTimer::timeout, [&] {
            if (!overForm->isVisible() || decodes.waiting() == 0)
                return;
            raiser.stop();
            choicesWaited = overForm->loadingExisting() && rig.main.form()->isBusy()
                && !child<QPushButton>(overForm, "Button3")->isEnabled();
            QCOMPARE(::raise(SIGTERM), 0);
        });
        raiser.start();
        runAsTheProgram(end, [&] { rig.main.clickTarget(0, 0, false); });
        QVERIFY(choicesWaited);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toInt(), ModalResult::Cancel);
        QVERIFY(!rig.main.form()->isVisible());
        decodes.release();
        QTRY_COMPARE(decodes.waiting(), 0);
        QCOMPARE(readFile(rig.main.picture(QStringLiteral("b.jpg"))), rig.incomingB);
        QCOMPARE(readFile(rig.keep + QStringLiteral("/b.jpg")), rig.keptB);
        QCOMPARE(allEntries(rig.main.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        checkSaved(rig, "0");
    }

    void signalBeforeTheDuplicateDialogLeavesBothPictures()
    {
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        QVERIFY(rig.main.select(QStringLiteral("b.jpg")));
        bool openAfterTheFiling = false;
        // Taken while the click waits for the picture shown, or by the
        // dialog's own loop: either way the dialog ends as Cancel.
        runAsTheProgram(end, [&] {
            QCOMPARE(::raise(SIGTERM), 0);
            rig.main.clickTarget(0);
            openAfterTheFiling = rig.main.form()->isVisible();
        });
        QVERIFY(openAfterTheFiling);
        QVERIFY(!rig.main.form()->isVisible());
        QCOMPARE(readFile(rig.main.picture(QStringLiteral("b.jpg"))), rig.incomingB);
        QCOMPARE(readFile(rig.keep + QStringLiteral("/b.jpg")), rig.keptB);
        QCOMPARE(allEntries(rig.keep), QStringList { "b.jpg" });
        QCOMPARE(allEntries(rig.main.pics), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));
        checkSaved(rig, "0");
    }

    void aboutBoxEndsAndTheWindowCloses()
    {
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;

        auto *about = rig.main.control<TAboutBox>("AboutBox");
        ModalScript script;
        script.on("AboutBox", [&](QDialog *) { QCOMPARE(::raise(SIGTERM), 0); });
        runAsTheProgram(end, [&] { QVERIFY(rig.main.chooseByMouse("About1")); });
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(!about->isVisible());
        QVERIFY(!rig.main.form()->isVisible());
        checkSaved(rig, "0");
    }

    void aSecondRequestSavesNothingMore()
    {
        Rig rig;
        QVERIFY2(launch(rig), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        runAsTheProgram(end, [&] {
            QCOMPARE(::raise(SIGTERM), 0);
            QCOMPARE(::raise(SIGINT), 0);
        });
        QVERIFY(!rig.main.form()->isVisible());
        checkSaved(rig, "0");

        // Asked again after the close: the settings are not written again.
        QVERIFY(QFile::remove(rig.main.settingsPath));
        end.request();
        end.finish();
        QVERIFY(!QFile::exists(rig.main.settingsPath));
        // The loops were asked to return; the next one starts as ever.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }

    void endedBeforeTheWindowCameUpKeepsTheSavedFolder()
    {
        Rig rig;
        QVERIFY2(launch(rig, false), qPrintable(rig.termination.error()));
        EndOnRequest &end = *rig.end;
        // The signal waits in the pipe for the loop; whether the window
        // opened its saved folder first or not, that folder is saved.
        QCOMPARE(::raise(SIGTERM), 0);
        rig.main.form()->show();
        runAsTheProgram(end, [] {});
        QVERIFY(!rig.main.form()->isVisible());
        checkSaved(rig, "0");
    }
};

VORNET_TEST(TerminationSignalsTest)
VORNET_TEST(EndOnSignalTest)
#include "tst_terminationsignals.moc"
