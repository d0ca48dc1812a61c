// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"

#if defined(VORNET_TEST_APPLICATION_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(VORNET_TEST_APPLICATION_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (vornet::test::isListRequest(argc, argv))
        return vornet::test::listRegisteredTests();
    TestApplication app(argc, argv);
    return vornet::test::runRegisteredTests(argc, argv);
}
