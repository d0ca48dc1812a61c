// SPDX-License-Identifier: MIT
// The command line as main() reads it from argv's bytes, before the
// application object: which action it asks for, what goes to Qt, and the
// folder or picture to open.
#include "app/CommandLine.h"
#include "common/TestRegistry.h"
#include "files/FileNames.h"

#include <QTest>

using namespace vornet;

Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        using A = CommandLine::Action;
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QByteArray>("option");
        QTest::addColumn<QByteArrayList>("qtArguments");
        // The bytes of the name to open; null when there is none.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArrayList>("extraNames");
        const QByteArrayList none;

        QTest::newRow("nothing") << none << A::Start << QByteArray() << none << QByteArray() << none;
        QTest::newRow("a folder") << QByteArrayList { "pics" } << A::Start << QByteArray() << none
                                  << QByteArray("pics") << none;
        QTest::newRow("--help") << QByteArrayList { "--help" } << A::ShowHelp << QByteArray() << none
                                << QByteArray() << none;
        QTest::newRow("-h") << QByteArrayList { "-h" } << A::ShowHelp << QByteArray() << none << QByteArray()
                            << none;
        QTest::newRow("--version") << QByteArrayList { "--version" } << A::ShowVersion << QByteArray() << none
                                   << QByteArray() << none;
        QTest::newRow("-v") << QByteArrayList { "-v" } << A::ShowVersion << QByteArray() << none
                            << QByteArray() << none;
        QTest::newRow("--help after a name") << QByteArrayList { "pics", "--help" } << A::ShowHelp
                                             << QByteArray() << none << QByteArray("pics") << none;
        QTest::newRow("unknown option") << QByteArrayList { "--bogus" } << A::UnknownOption
                                        << QByteArray("--bogus") << none << QByteArray() << none;
        QTest::newRow("unknown short option") << QByteArrayList { "-x", "pics" } << A::UnknownOption
                                              << QByteArray("-x") << none << QByteArray() << none;
        QTest::newRow("unknown before --help") << QByteArrayList { "--bogus", "--help" } << A::UnknownOption
                                               << QByteArray("--bogus") << none << QByteArray() << none;
        QTest::newRow("--help before unknown") << QByteArrayList { "--help", "--bogus" } << A::ShowHelp
                                               << QByteArray() << none << QByteArray() << none;
        QTest::newRow("--help with a value") << QByteArrayList { "--help=all" } << A::UnknownOption
                                             << QByteArray("--help=all") << none << QByteArray() << none;
        QTest::newRow("Qt's -platform around a name")
            << QByteArrayList { "-platform", "offscreen", "pics", "-style", "Fusion" } << A::Start
            << QByteArray() << QByteArrayList { "-platform", "offscreen", "-style", "Fusion" }
            << QByteArray("pics") << none;
        QTest::newRow("Qt's options with --")
            << QByteArrayList { "--display", ":3", "--reverse" } << A::Start << QByteArray()
            << QByteArrayList { "--display", ":3", "--reverse" } << QByteArray() << none;
        QTest::newRow("Qt's joined options")
            << QByteArrayList { "-style=Fusion", "-qmljsdebugger=port:1234", "-nograb" } << A::Start
            << QByteArray() << QByteArrayList { "-style=Fusion", "-qmljsdebugger=port:1234", "-nograb" }
            << QByteArray() << none;
        // Qt takes the next argument whatever it is.
        QTest::newRow("a value that looks like an option")
            << QByteArrayList { "-qwindowtitle", "--help", "pics" } << A::Start << QByteArray()
            << QByteArrayList { "-qwindowtitle", "--help" } << QByteArray("pics") << none;
        QTest::newRow("Qt's option without its value")
            << QByteArrayList { "pics", "-platform" } << A::MissingValue << QByteArray("-platform") << none
            << QByteArray("pics") << none;
        QTest::newRow("Qt's joined option without its value")
            << QByteArrayList { "-style=" } << A::MissingValue << QByteArray("-style=") << none
            << QByteArray() << none;
        // Qt does not take this form; it would pass it by unseen.
        QTest::newRow("--platform=") << QByteArrayList { "--platform=offscreen" } << A::UnknownOption
                                     << QByteArray("--platform=offscreen") << none << QByteArray() << none;
        QTest::newRow("-- ends the options")
            << QByteArrayList { "--", "-style", "--help" } << A::Start << QByteArray() << none
            << QByteArray("-style") << QByteArrayList { "--help" };
        QTest::newRow("a lone - is a name")
            << QByteArrayList { "-" } << A::Start << QByteArray() << none << QByteArray("-") << none;
        QTest::newRow("an empty name")
            << QByteArrayList { "" } << A::Start << QByteArray() << none << QByteArray("") << none;
        QTest::newRow("names after the first")
            << QByteArrayList { "a.jpg", "-reverse", "b.jpg", "c.jpg" } << A::Start << QByteArray()
            << QByteArrayList { "-reverse" } << QByteArray("a.jpg") << QByteArrayList { "b.jpg", "c.jpg" };
        QTest::newRow("a name that is not UTF-8")
            << QByteArrayList { "Bilder\xe9/\xff\xfe.jpg" } << A::Start << QByteArray() << none
            << QByteArray("Bilder\xe9/\xff\xfe.jpg") << none;
        QTest::newRow("an unknown option that is not UTF-8")
            << QByteArrayList { "--caf\xe9" } << A::UnknownOption << QByteArray("--caf\xe9") << none
            << QByteArray() << none;
    }
    void parse()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QByteArray, option);
        QFETCH(QByteArrayList, qtArguments);
        QFETCH(QByteArray, name);
        QFETCH(QByteArrayList, extraNames);

        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(files::toFileName(line.option).value_or("(no bytes)"), option);
        QCOMPARE(line.qtArguments, qtArguments);
        QCOMPARE(line.name.has_value(), !name.isNull());
        if (line.name)
            QCOMPARE(files::toFileName(*line.name).value_or("(no bytes)"), name);
        QByteArrayList extra;
        for (const QString &each : line.extraNames)
            extra << files::toFileName(each).value_or("(no bytes)");
        QCOMPARE(extra, extraNames);
    }

    void startPath_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("startFolder");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("relative") << QByteArray("pics/a.jpg") << QByteArray("/home/me")
                                  << QByteArray("/home/me/pics/a.jpg");
        QTest::newRow("in the root") << QByteArray("a.jpg") << QByteArray("/") << QByteArray("/a.jpg");
        QTest::newRow("upwards") << QByteArray("../a.jpg") << QByteArray("/home/me")
                                 << QByteArray("/home/me/../a.jpg");
        QTest::newRow("absolute") << QByteArray("/srv/pics") << QByteArray("/home/me")
                                  << QByteArray("/srv/pics");
        QTest::newRow("not UTF-8") << QByteArray("\xe9t\xe9.jpg") << QByteArray("/home/caf\xe9")
                                   << QByteArray("/home/caf\xe9/\xe9t\xe9.jpg");
        // Neither can be placed: they name nothing.
        QTest::newRow("start folder unknown") << QByteArray("a.jpg") << QByteArray() << QByteArray("a.jpg");
        QTest::newRow("empty") << QByteArray("") << QByteArray("/home/me") << QByteArray("");
    }
    void startPath()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, startFolder);
        QFETCH(QByteArray, path);
        const QString placed = vornet::startPath(files::fromFileName(name), files::fromFileName(startFolder));
        QCOMPARE(files::toFileName(placed).value_or("(no bytes)"), path);
    }
};

VORNET_TEST(CommandLineTest)
#include "tst_commandline.moc"
