// SPDX-License-Identifier: MIT
#include "SourceTexts.h"
#include "common/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace vornet::test;

namespace {

QString sourceRoot()
{
    return qEnvironmentVariable("VORNET_TEST_SOURCE_DIR") + QStringLiteral("/..");
}

QStringList translationFiles()
{
    const QDir folder(sourceRoot() + QStringLiteral("/translations"));
    QStringList files;
    for (const QString &name : folder.entryList({ QStringLiteral("vornet_*.ts") }, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

// What a .ts file holds that is not finished: unfinished messages, and those
// the sources no longer have (obsolete, vanished); and translations that lose
// or add a placeholder, whose arg() would then put a value in the wrong
// place or none.
QStringList unfinishedMessages(const QString &tsPath)
{
    QFile file(tsPath);
    if (!file.open(QIODevice::ReadOnly))
        return { tsPath + QStringLiteral(": ") + file.errorString() };
    QStringList problems;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QString translation;
    QString type;
    bool numerus = false;
    static const QRegularExpression placeholder(QStringLiteral("%(\\d|n)"));
    const auto placeholders = [](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        found.removeDuplicates();
        return found;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QLatin1String("message")) {
                source.clear();
                translation.clear();
                numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                type = xml.attributes().value(QLatin1String("type")).toString();
                translation = numerus ? QString() : xml.readElementText();
            } else if (xml.name() == QLatin1String("numerusform")) {
                translation += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            const QString where = context + QStringLiteral(": \"") + source + QLatin1Char('"');
            if (!type.isEmpty())
                problems << QStringLiteral("%1 (%2)").arg(where, type);
            else if (!numerus && placeholders(source) != placeholders(translation))
                problems << where + QStringLiteral(" (its placeholders differ in \"") + translation
                        + QStringLiteral("\")");
            type.clear();
        }
    }
    if (xml.hasError())
        problems << tsPath + QStringLiteral(": ") + xml.errorString();
    return problems;
}

} // namespace

// Every text of the sources has its translation in every language.
class TranslationFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void complete_data()
    {
        QTest::addColumn<QString>("tsPath");
        const QStringList files = translationFiles();
        QVERIFY2(files.size() >= 2, qPrintable(sourceRoot()));
        for (const QString &path : files)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    // The file as lupdate leaves it after reading today's sources, as
    // scripts/lupdate.sh does: a text added to the sources comes in
    // unfinished, a text taken out stays as vanished.
    void complete()
    {
        QFETCH(QString, tsPath);
        QCOMPARE(unfinishedMessages(tsPath), QStringList());

        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString copy = temp.filePath(QFileInfo(tsPath).fileName());
        QVERIFY(QFile::copy(tsPath, copy));
        QStringList arguments { QStringLiteral("-locations"), QStringLiteral("none"),
            QStringLiteral("-no-ui-lines"), QStringLiteral("-silent") };
        if (copy.endsWith(QLatin1String("vornet_en.ts")))
            arguments << QStringLiteral("-pluralonly");
        arguments << sourceRoot() + QStringLiteral("/src") << QStringLiteral("-ts") << copy;
        QProcess lupdate;
        lupdate.start(QStringLiteral(VORNET_LUPDATE), arguments);
        QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
            lupdate.readAllStandardError().constData());
        const QStringList problems = unfinishedMessages(copy);
        QVERIFY2(problems.isEmpty(),
            qPrintable(QStringLiteral("run scripts/lupdate.sh and translate:\n")
                + problems.join(QLatin1Char('\n'))));
    }

    // The check itself: a placeholder the translation drops is found.
    void placeholderLost()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QFile ts(temp.filePath(QStringLiteral("vornet_xx.ts")));
        QVERIFY(ts.open(QIODevice::WriteOnly));
        ts.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" "
                 "language=\"xx\">\n"
                 "<context><name>C</name>\n"
                 "<message><source>Cannot open %1: %2</source><translation>Kann %1 nicht\xc3\xb6"
                 "ffnen</translation></message>\n"
                 "<message><source>Undo</source><translation type=\"unfinished\"></translation></message>\n"
                 "<message><source>Gone</source><translation type=\"vanished\">Weg</translation></message>\n"
                 "<message><source>Kept</source><translation>Behalten</translation></message>\n"
                 "</context>\n</TS>\n");
        ts.close();
        const QStringList problems = unfinishedMessages(ts.fileName());
        QCOMPARE(problems.size(), 3);
        QVERIFY2(
            problems.at(0).startsWith(QLatin1String("C: \"Cannot open %1: %2\" (its placeholders differ")),
            qPrintable(problems.at(0)));
        QCOMPARE(problems.at(1), QStringLiteral("C: \"Undo\" (unfinished)"));
        QCOMPARE(problems.at(2), QStringLiteral("C: \"Gone\" (vanished)"));
    }
};
VORNET_TEST(TranslationFilesTest)

// No text a user reads passes by the translation.
class TranslatableTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourcesTranslateEveryText()
    {
        const QString src = sourceRoot() + QStringLiteral("/src");
        QVERIFY2(QDir(src).exists(QStringLiteral("mainwindow")), qPrintable(src));
        const QStringList found = untranslatedTexts(src);
        // One line each: a failure message of Qt Test is cut short.
        for (const QString &text : found)
            qInfo("%s", qPrintable(text));
        QVERIFY2(
            found.isEmpty(), "the texts above reach the user without tr() or QCoreApplication::translate()");
    }

    // The check on sources of its own: what it finds, and what it leaves.
    void check_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("caption") << "dialogs/X.cpp"
                                 << "setWindowTitle(QStringLiteral(\"Configure Targets\"));" << true;
        QTest::newRow("one word") << "mainwindow/X.cpp"
                                  << "menu->addAction(QStringLiteral(\"&Refresh\"));" << true;
        QTest::newRow("second line") << "actions/X.cpp"
                                     << "QString t = QStringLiteral(\"\\nThe copy stays\");" << true;
        QTest::newRow("plain literal") << "controls/X.h"
                                       << "label->setText(\"too many scans\");" << true;
        QTest::newRow("tr") << "dialogs/X.cpp"
                            << "setWindowTitle(tr(\"Configure Targets\"));" << false;
        QTest::newRow("translate")
            << "state/X.cpp"
            << "QCoreApplication::translate(\"vornet::Counters\",\n  \"Space saved: \")" << false;
        QTest::newRow("noop") << "app/X.cpp"
                              << "const char *u = QT_TRANSLATE_NOOP(\"C\", \"Usage: vornet\");" << false;
        QTest::newRow("log") << "imaging/X.cpp"
                             << "qWarning(\"Decoding %s failed\", name);" << false;
        QTest::newRow("objectName") << "dialogs/X.cpp"
                                    << "b->setObjectName(QStringLiteral(\"OkButton\"));" << false;
        QTest::newRow("comment") << "files/X.cpp"
                                 << "// \"Copy Failed!\" is the caption\n/* \"Rename Failed!\" */" << false;
        QTest::newRow("file name") << "mainwindow/X.cpp"
                                   << "QFile f(QStringLiteral(\":/help/help.html\"));" << false;
        QTest::newRow("format name") << "imaging/X.cpp"
                                     << "reader.setFormat(\"jpeg\");" << false;
        QTest::newRow("include") << "files/X.cpp"
                                 << "#include \"Some Header.h\"" << false;
        QTest::newRow("settings key") << "state/SettingsStore.cpp"
                                      << "key(QStringLiteral(\"Use Targets\"));" << false;
        QTest::newRow("settings key as a menu text")
            << "mainwindow/TMainForm.cpp"
            << "menu->addAction(QStringLiteral(\"Use Targets\"));" << true;
        QTest::newRow("mnemonic") << "mainwindow/X.cpp"
                                  << "addItem(menu, QStringLiteral(\"E&xit\"));" << true;
        QTest::newRow("ellipsis") << "mainwindow/X.cpp"
                                  << "addItem(menu, QStringLiteral(\"About...\"));" << true;
        QTest::newRow("button") << "dialogs/X.cpp"
                                << "makeButton(this, QStringLiteral(\"OK\"));" << true;
        QTest::newRow("unit") << "dialogs/X.cpp"
                              << "n + QStringLiteral(\" bytes\");" << true;
        QTest::newRow("unit of its own") << "dialogs/X.cpp"
                                         << "n + QStringLiteral(\" MB\");" << false;
        QTest::newRow("resource") << "app/X.cpp"
                                  << "QIcon(QStringLiteral(\":/icons/%1/org.vornet.Vornet.png\"));" << false;
        QTest::newRow("journal word") << "actions/ActionJournal.h"
                                      << "const QString U = QStringLiteral(\"undo move\");" << false;
        QTest::newRow("font family") << "dialogs/X.cpp"
                                     << "setFont(controls::pixelFont(QStringLiteral(\"Arial\"), 11));"
                                     << false;
        QTest::newRow("char literal quote") << "files/X.cpp"
                                            << "char q = '\"'; s = QStringLiteral(\"Not saved\");" << true;
    }
    void check()
    {
        QFETCH(QString, file);
        QFETCH(QString, code);
        QFETCH(bool, found);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir(temp.path()).mkpath(QFileInfo(file).path()));
        QFile source(temp.filePath(file));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(code.toUtf8() + '\n');
        source.close();
        const QStringList texts = untranslatedTexts(temp.path());
        QCOMPARE(texts.size(), found ? 1 : 0);
        if (found)
            QVERIFY2(texts.first().startsWith(file + QStringLiteral(":1: \"")), qPrintable(texts.first()));
    }
};
VORNET_TEST(TranslatableTextsTest)

#include "tst_translations.moc"
