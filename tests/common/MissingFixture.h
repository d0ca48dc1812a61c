// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTest>
#include <QtGlobal>

namespace vornet::test {

// Set to 1 by .ci/run: a test whose fixture this machine could not make (a
// tmpfs, a loop or bind mount, a FUSE volume, an immutable file) then fails
// instead of skipping, so that CI never passes with those tests unrun.
inline constexpr char RequireMountsVariable[] = "VORNET_REQUIRE_MOUNTS";

inline bool mountsRequired()
{
    return qEnvironmentVariableIntValue(RequireMountsVariable) != 0;
}

inline QString requiredFixtureFailure(const QString &why)
{
    return QStringLiteral("%1 (%2 is set: this fixture must be made here)")
        .arg(why, QLatin1String(RequireMountsVariable));
}

} // namespace vornet::test

// The test's fixture could not be made here, for the reason why: the test is
// skipped, or fails where mounts are required.
#define VORNET_MISSING_FIXTURE(why)                                                                          \
    do {                                                                                                     \
        const QString vornetWhy = (why);                                                                     \
        if (vornet::test::mountsRequired())                                                                  \
            QFAIL(qPrintable(vornet::test::requiredFixtureFailure(vornetWhy)));                              \
        QSKIP(qPrintable(vornetWhy));                                                                        \
    } while (false)

// The same where a test can go on with less (on the local file system rather
// than its own volume): it says so and goes on, or fails where mounts are
// required.
#define VORNET_LESSER_FIXTURE(why)                                                                           \
    do {                                                                                                     \
        const QString vornetWhy = (why);                                                                     \
        if (vornet::test::mountsRequired())                                                                  \
            QFAIL(qPrintable(vornet::test::requiredFixtureFailure(vornetWhy)));                              \
        qInfo("%s", qPrintable(vornetWhy));                                                                  \
    } while (false)
