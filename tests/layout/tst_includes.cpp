// SPDX-License-Identifier: MIT
#include "IncludeRules.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vornet::test;

class IncludeDirectionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceTreeKeepsTheArrows()
    {
        // The sources are looked up next to the directory named by the environment variable, so
        // the variable must be set for this test to find them.
        const QString src = qEnvironmentVariable("VORNET_TEST_SOURCE_DIR") + QStringLiteral("/../src");
        // A wrong path would give an empty list of violations and let the test pass without having
        // read a file, so a folder known to exist is asked for first.
        QVERIFY2(QDir(src).exists(QStringLiteral("files")), qPrintable(src));
        const QStringList violations = includeViolations(src);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
    }

    // Covers a folder including itself, direct arrows, paths over several arrows, and pairs that
    // must be refused because they point up or sideways. The last kind matters where two folders
    // share a target: state and imaging both point at files, yet neither may include the other.
    void arrows_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own folder") << "files"
                                    << "files" << true;
        QTest::newRow("app to files, far down") << "app"
                                                << "files" << true;
        QTest::newRow("dialogs to controls") << "dialogs"
                                             << "controls" << true;
        // dialogs has no arrow of its own to state, so this passes only if the arrows are followed
        // further.
        QTest::newRow("dialogs to state through actions") << "dialogs"
                                                          << "state" << true;
        QTest::newRow("actions to imaging") << "actions"
                                            << "imaging" << true;
        QTest::newRow("controls to files through imaging") << "controls"
                                                           << "files" << true;
        QTest::newRow("files up to imaging") << "files"
                                             << "imaging" << false;
        QTest::newRow("state up to actions") << "state"
                                             << "actions" << false;
        QTest::newRow("controls sideways to actions") << "controls"
                                                      << "actions" << false;
        QTest::newRow("actions sideways to controls") << "actions"
                                                      << "controls" << false;
        QTest::newRow("state sideways to imaging") << "state"
                                                   << "imaging" << false;
        QTest::newRow("dialogs up to mainwindow") << "dialogs"
                                                  << "mainwindow" << false;
        QTest::newRow("mainwindow up to app") << "mainwindow"
                                              << "app" << false;
    }
    void arrows()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(mayInclude(from, to), allowed);
    }

    // A planted tree: each bad include is named with its file and line.
    void plantedIncludesAreNamed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // empty: no violation
        QTest::newRow("down") << "controls/View.cpp" << QByteArray("#include \"imaging/Loader.h\"\n") << "";
        QTest::newRow("neighbour") << "imaging/Loader.cpp" << QByteArray("#include \"Loader.h\"\n") << "";
        QTest::newRow("up, on line 3")
            << "files/Copy.cpp" << QByteArray("// x\n#include <QString>\n#include \"imaging/Loader.h\"\n")
            << "files/Copy.cpp:3: includes \"imaging/Loader.h\" (files may not include imaging)";
        QTest::newRow("sideways")
            << "controls/View.cpp" << QByteArray("  #  include \"actions/Act.h\"\n")
            << "controls/View.cpp:1: includes \"actions/Act.h\" (controls may not include actions)";
        QTest::newRow("up from a subfolder")
            << "imaging/pcx/Pcx.cpp" << QByteArray("#include \"controls/View.h\"\n")
            << "imaging/pcx/Pcx.cpp:1: includes \"controls/View.h\" (imaging may not include controls)";
        QTest::newRow("up, in angle brackets")
            << "files/Copy.cpp" << QByteArray("#include <actions/Act.h>\n")
            << "files/Copy.cpp:1: includes <actions/Act.h> (files may not include actions)";
        QTest::newRow("sideways, in angle brackets")
            << "imaging/pcx/Pcx.cpp" << QByteArray(" # include <controls/View.h>\n")
            << "imaging/pcx/Pcx.cpp:1: includes <controls/View.h> (imaging may not include controls)";
        QTest::newRow("down, in angle brackets")
            << "controls/View.cpp" << QByteArray("#include <imaging/Loader.h>\n") << "";
        QTest::newRow("headers not ours, in angle brackets")
            << "files/Copy.cpp"
            << QByteArray("#include <QString>\n#include <libraw/libraw.h>\n#include <sys/stat.h>\n") << "";
        QTest::newRow("up through a relative path")
            << "files/Copy.cpp" << QByteArray("#include \"../actions/Act.h\"\n")
            << "files/Copy.cpp:1: includes \"../actions/Act.h\" (files may not include actions)";
        QTest::newRow("missing file in angle brackets")
            << "state/S.cpp" << QByteArray("#include <state/Nothing.h>\n")
            << "state/S.cpp:1: includes <state/Nothing.h> (no such file in src/)";
        QTest::newRow("missing file") << "state/S.cpp" << QByteArray("#include \"state/Nothing.h\"\n")
                                      << "state/S.cpp:1: includes \"state/Nothing.h\" (no such file in src/)";
        QTest::newRow("no folder of the layout")
            << "platform/Old.cpp" << QByteArray("\n") << "platform/Old.cpp: lies in no folder of the layout";
    }
    void plantedIncludesAreNamed()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *existing : { "imaging/Loader.h", "actions/Act.h", "controls/View.h" }) {
            const QString path = dir.filePath(QString::fromLatin1(existing));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QVERIFY(writeFile(path, "// a header\n"));
        }
        const QString path = dir.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, text));
        const QStringList violations = includeViolations(dir.path());
        QCOMPARE(violations, expected.isEmpty() ? QStringList() : QStringList { expected });
    }
};

VORNET_TEST(IncludeDirectionTest)
#include "tst_includes.moc"
