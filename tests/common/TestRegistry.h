// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace vornet::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

// Called through VORNET_TEST at static initialisation of a test program.
int registerTest(const char *name, TestFactory factory);

// Runs every registered class (or only the one named by argv[1]) with QTest::qExec.
int runRegisteredTests(int argc, char **argv);

// "tst_x --list-classes": the registered classes, one a line, so that the
// build can check that CTest has an entry for each (cmake/CheckTestClasses.cmake).
// Needs no application object.
bool isListRequest(int argc, char **argv);
int listRegisteredTests();

} // namespace vornet::test

#define VORNET_TEST(Class)                                                                                   \
    static const int vornetTestRegistered_##Class                                                            \
        = vornet::test::registerTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });
