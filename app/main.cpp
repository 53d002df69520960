// Tavrelo's entry point. Until the application shell exists it prepares the
// storage folders and exits.
#include "App/Startup.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tesseract is built with OpenMP; one thread per recognition is far faster
    // when several run at once. Must be set before the first recognition.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    QApplication app(argc, argv);
    return tavrelo::app::runStartup();
}
