#include "sim/lib/SdCard.h"

#include <QRegularExpression>

#include "sim/lib/Screenshot.h"

namespace sim {

SdCard::SdCard(const Scene &scene) {
    files_.append({"SA_261215_142233.bmp", screenshotBmp(scene, {86e6, 110e6})});
    files_.append({"SA_261215_142410.csv", traceCsv(scene, {86e6, 110e6}, 450)});
    files_.append({"wifi_channel_6.csv", traceCsv(scene, {2400e6, 2480e6}, 450)});
    files_.append({"empty.txt", QByteArray()});
}

bool SdCard::matches(const QByteArray &pattern, const QByteArray &name) {
    if (pattern == "*.*" || pattern == "*") return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(pattern)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(name)).hasMatch();
}

QByteArray SdCard::listing(const QByteArray &pattern) const {
    QByteArray out;
    for (const auto &f : files_)
        if (matches(pattern, f.first)) out += f.first + ' ' + QByteArray::number(f.second.size()) + "\r\n";
    return out;
}

bool SdCard::read(const QByteArray &name, QByteArray *content) const {
    for (const auto &f : files_) {
        if (f.first == name) {
            *content = f.second;
            return true;
        }
    }
    return false;
}

QByteArray SdCard::remove(const QByteArray &pattern) {
    QByteArray out;
    for (int i = files_.size() - 1; i >= 0; --i) {
        if (!matches(pattern, files_[i].first)) continue;
        out.prepend("delete: " + files_[i].first + " OK\r\n");
        files_.removeAt(i);
    }
    return out;
}

QList<QByteArray> SdCard::names() const {
    QList<QByteArray> out;
    for (const auto &f : files_) out.append(f.first);
    return out;
}

}  // namespace sim
