// SPDX-License-Identifier: MIT
#include "TestRegistry.h"

#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vornet::test {

namespace {
// Keeps test factories by class name and runs them in name order, building each test object just
// before its run. The map is local to a function because registrations come during static
// initialisation, perhaps before a global here would be constructed.
std::map<std::string, TestFactory> &registry()
{
    static std::map<std::string, TestFactory> tests;
    return tests;
}
} // namespace

int registerTest(const char *name, TestFactory factory)
{
    // With a name already present, emplace keeps the first factory.
    registry().emplace(name, std::move(factory));
    return 0;
}

bool isListRequest(int argc, char **argv)
{
    return argc == 2 && std::strcmp(argv[1], "--list-classes") == 0;
}

int listRegisteredTests()
{
    for (const auto &entry : registry())
        std::printf("%s\n", entry.first.c_str());
    return 0;
}

int runRegisteredTests(int argc, char **argv)
{
    // "tst_x ClassName [qtest options]" runs one class; otherwise all of them
    // with the given options.
    std::vector<char *> args(argv, argv + argc);
    std::string only;
    if (args.size() > 1 && args[1][0] != '-' && registry().count(args[1])) {
        only = args[1];
        args.erase(args.begin() + 1);
    }
    int failedClasses = 0;
    int ran = 0;
    for (const auto &[name, factory] : registry()) {
        if (!only.empty() && name != only)
            continue;
        std::unique_ptr<QObject> test = factory();
        ++ran;
        if (QTest::qExec(test.get(), int(args.size()), args.data()) != 0)
            ++failedClasses;
    }
    std::printf("%d test classes run, %d failed\n", ran, failedClasses);
    // A program that ran no class counts as failed.
    return ran == 0 ? 1 : failedClasses;
}

} // namespace vornet::test
