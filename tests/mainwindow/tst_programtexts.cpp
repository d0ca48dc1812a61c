// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"
#include "mainwindow/ProgramTexts.h"

#include <QTest>

using namespace vornet;

class ProgramTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readFailedMessage_data()
    {
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<QString>("message");
        QTest::newRow("jpg") << "jpg"
                             << "Reading jpg file failed";
        QTest::newRow("pcx") << "pcx"
                             << "Reading pcx file failed";
        QTest::newRow("no format known") << ""
                                         << "Reading file failed";
    }
    void readFailedMessage()
    {
        QFETCH(QString, formatName);
        QFETCH(QString, message);
        QCOMPARE(vornet::readFailedMessage(formatName), message);
    }
};

VORNET_TEST(ProgramTextsTest)
#include "tst_programtexts.moc"
