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
    return RUN_ALL_TESTS();
}
