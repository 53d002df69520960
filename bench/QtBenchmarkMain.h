#pragma once
// The services under measurement deliver their results through a Qt event
// loop, so these benchmarks run with an application object alive.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

inline int runBenchmarksWithQt(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
