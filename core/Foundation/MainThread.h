#pragma once
// Observable models belong to the main thread: every mutator checks it in
// debug builds.

#include <QCoreApplication>
#include <QThread>

namespace tavrelo {

inline void assertMainThread() {
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace tavrelo
