// Shared main() of every test executable: one Qt application object per
// process (a GUI one where the tests paint or open windows), then GoogleTest.
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef TAVRELO_TEST_GUI
#include <QApplication>
#endif

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("OMP_THREAD_LIMIT", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TAVRELO_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const int failed = RUN_ALL_TESTS();
    // A run in which nothing failed but a test skipped (where the machine
    // cannot provide its condition) exits with 77, which ctest reports as
    // skipped: a skip is never counted as a pass, and never hides a failure.
    if (failed == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0) return 77;
    return failed;
}
