// QTEST_MAIN for the window's tests: the real application object, so that its
// event handling (exceptions included) is what the tests exercise.
#pragma once

#include <QTest>

#include "application.h"
#include "backend.h"

#define TARNWICK_TEST_MAIN(TestObject)                       \
  int main(int argc, char* argv[]) {                         \
    forms::Application.Initialize();                         \
    TestObject Test;                                         \
    const int Failed = QTest::qExec(&Test, argc, argv);      \
    forms::backend::Finalize(); /* before static teardown */ \
    return Failed;                                           \
  }
