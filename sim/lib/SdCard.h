#pragma once
// The Ultra's SD card: a handful of files (a screenshot BMP, trace CSVs, an
// empty file) made from the scene at start, with the replies of sd_list,
// sd_read and sd_delete.
#include <QByteArray>
#include <QList>
#include <QPair>

#include "sim/lib/Scene.h"

namespace sim {

class SdCard {
public:
    explicit SdCard(const Scene &scene);

    // "<name> <size>\r\n" for every file matching the pattern ("*.*" = all).
    QByteArray listing(const QByteArray &pattern = "*.*") const;
    // File content; false when there is no such file.
    bool read(const QByteArray &name, QByteArray *content) const;
    // "delete: <name> OK\r\n" per removed file.
    QByteArray remove(const QByteArray &pattern);

    QList<QByteArray> names() const;

private:
    static bool matches(const QByteArray &pattern, const QByteArray &name);
    QList<QPair<QByteArray, QByteArray>> files_;  // name, content; in card order
};

}  // namespace sim
