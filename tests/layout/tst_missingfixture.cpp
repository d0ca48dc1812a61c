// SPDX-License-Identifier: MIT
// A test whose fixture cannot be made here skips, and fails where mounts are
// required (VORNET_REQUIRE_MOUNTS=1, as CI sets it). The CTest entries
// fixtures.* run this class without the right to mount and check both.
#include "common/Fixtures.h"
#include "common/MissingFixture.h"
#include "common/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vornet::test;

class MissingFixtureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tmpfsOrMissingFixture()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TmpfsMount mount(dir.path(), 1 << 20);
        if (!mount.isValid())
            VORNET_MISSING_FIXTURE(mount.error());
        QVERIFY(writeFile(mount.path() + QStringLiteral("/a"), "a"));
    }
};

VORNET_TEST(MissingFixtureTest)
#include "tst_missingfixture.moc"
