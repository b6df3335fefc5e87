// The test main of the programs that drive widgets (zm_test_support): TestMain.cpp with a
// QApplication. The switch is set here, not for the whole library, so that the library's
// precompiled headers, which the test programs reuse, are made without it.
#define ZM_TEST_WIDGETS
#include "TestMain.cpp"
#undef ZM_TEST_WIDGETS
