/*
 * Reads the device in steps of at most 64 KiB until it holds limit + 1 bytes or gets no more.
 */
#include "core/BoundedRead.h"

#include <QIODevice>
#include <algorithm>

namespace core {

QByteArray readAtMost(QIODevice& device, qint64 limit)
{
    constexpr qint64 Chunk = 64 * 1024;
    QByteArray bytes;
    for (;;) {
        // With limit 100, the first wanted is 101; once 101 bytes are held, wanted is 0 and the
        // loop stops.
        const qint64 wanted = std::min(Chunk, limit + 1 - bytes.size());
        if (wanted <= 0)
            break;
        const qsizetype before = bytes.size();
        bytes.resize(before + wanted);
        const qint64 got = device.read(bytes.data() + before, wanted);
        // A failed read (-1) shrinks the buffer back to the bytes read before and ends the loop.
        bytes.resize(before + std::max<qint64>(got, 0));
        if (got <= 0)
            break;
    }
    return bytes;
}

} // namespace core
