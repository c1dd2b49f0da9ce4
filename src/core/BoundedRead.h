#pragma once
// Reading a file of outside input up to a limit.

#include <QByteArray>

class QIODevice;

namespace core {

// What is left of the device, but at most limit + 1 bytes, so that a reader can tell a file
// larger than its limit (also one that grows or reports no size). Memory grows with what
// comes, not with the limit: asking Qt for limit + 1 bytes at once sets the whole limit aside,
// and the C library then keeps large buffers of the rest of the program's life in its heap.
// Errors are the device's (QFileDevice::error()).
QByteArray readAtMost(QIODevice& device, qint64 limit);

} // namespace core
