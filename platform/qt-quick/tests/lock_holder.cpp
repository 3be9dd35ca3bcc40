// A second program for the identity migration tests: it holds a lock file the
// way the former program, or a second instance, would.
//
//   lock_holder <lock file>
//       prints "locked" or "refused", then keeps the lock until standard
//       input closes
#include <QCoreApplication>
#include <QLockFile>
#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    lock.setStaleLockTime(0);
    const bool locked = lock.tryLock(0);
    std::puts(locked ? "locked" : "refused");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return locked ? 0 : 1;
}
