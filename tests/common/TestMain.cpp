// SPDX-License-Identifier: MIT
#include "common/TestRegistry.h"

#ifdef VORNET_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    return vornet::test::runRegisteredTests(argc, argv);
}
