#pragma once
// The Ultra's SD card: a handful of files (screenshot BMPs, trace CSVs, an
// empty file) made from the scene at start, with the replies of sd_list,
// sd_read and sd_delete.
//
// Names are bytes as the card's file system holds them: the firmware lists
// and reads them in code page 866, so a Cyrillic name arrives as CP866 bytes,
// and a name may contain blanks ("my file.bmp": sd_read needs it quoted).
//
// With `faulty` the card also holds files whose transfer goes wrong, after
// the good ones:
//  - "broken.csv": listed and announced at 5000 bytes, but only 1000 bytes
//    follow the length before the prompt (a read that failed half-way);
//  - "huge.bin": listed at 1200 bytes, but sd_read announces 2 147 483 000
//    bytes and streams that many (a pattern repeated), so that a host that
//    trusts the announcement would hold gigabytes.
#include <QByteArray>
#include <QList>

#include "sim/lib/Scene.h"

namespace sim {

class SdCard {
public:
    struct File {
        QByteArray name;       // CP866 bytes
        QByteArray content;    // the file; for a streamed file the pattern repeated
        qint64 listed = 0;     // size that sd_list shows
        qint64 announced = 0;  // length that sd_read announces
        qint64 sent = 0;       // bytes that follow the length before the prompt
    };

    explicit SdCard(const Scene &scene, bool faulty = false);

    // "<name> <size>\r\n" for every file matching the pattern ("*.*" = all).
    QByteArray listing(const QByteArray &pattern = "*.*") const;
    // The file of that name, or null.
    const File *find(const QByteArray &name) const;
    // Content of a file whose transfer is sound; false when there is no such file.
    bool read(const QByteArray &name, QByteArray *content) const;
    // "delete: <name> OK\r\n" per removed file.
    QByteArray remove(const QByteArray &pattern);

    QList<QByteArray> names() const;
    const QList<File> &files() const { return files_; }

    // "my file.bmp", and a Cyrillic name in CP866 ("Замер_1.csv").
    static const QByteArray kBlankName;
    static const QByteArray kCyrillicName;

private:
    void add(const QByteArray &name, const QByteArray &content);
    static bool matches(const QByteArray &pattern, const QByteArray &name);
    QList<File> files_;  // in card order
};

}  // namespace sim
