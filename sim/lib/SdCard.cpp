/*
 * Builds the card's file list once from the scene and answers listing, lookup, read and delete
 * requests against it. Each File carries three sizes: listing shows listed, while read hands out
 * content only when sent equals the content length and announced equals sent. The faulty entries
 * therefore appear in listings but never read back.
 */
#include "sim/lib/SdCard.h"

#include <QRegularExpression>

#include "sim/lib/Screenshot.h"

namespace sim {

const QByteArray SdCard::kBlankName = QByteArrayLiteral("my file.bmp");
// З а м е р in code page 866.
const QByteArray SdCard::kCyrillicName = QByteArrayLiteral("\x87\xa0\xac\xa5\xe0_1.csv");

// The good files come first and in this fixed order. Each gets all three sizes equal to its
// content length through add.
SdCard::SdCard(const Scene &scene, bool faulty) {
    add("SA_261215_142233.bmp", screenshotBmp(scene, {86e6, 110e6}));
    add("SA_261215_142410.csv", traceCsv(scene, {86e6, 110e6}, 450));
    add(kBlankName, screenshotBmp(scene, {430e6, 440e6}));
    add(kCyrillicName, traceCsv(scene, {430e6, 440e6}, 101));
    add("wifi_channel_6.csv", traceCsv(scene, {2400e6, 2480e6}, 450));
    add("empty.txt", QByteArray());
    if (!faulty) return;

    File broken;
    broken.name = "broken.csv";
    // left(1000) keeps at most the first 1000 bytes of the trace, and sent is taken from what was
    // kept. Listed and announced stay at 5000, so read rejects this entry because announced
    // differs from sent.
    broken.content = traceCsv(scene, {86e6, 110e6}, 450).left(1000);
    broken.listed = broken.announced = 5000;
    broken.sent = broken.content.size();
    files_.append(broken);

    File huge;
    huge.name = "huge.bin";
    // 16 bytes repeated 64 times gives 1024 bytes of content. Sent is far larger than that, so
    // read returns false for this entry.
    huge.content = QByteArray("0123456789abcdef").repeated(64);
    huge.listed = 1200;
    huge.announced = huge.sent = 2147483000;
    files_.append(huge);
}

void SdCard::add(const QByteArray &name, const QByteArray &content) {
    File f;
    f.name = name;
    f.content = content;
    f.listed = f.announced = f.sent = content.size();
    files_.append(f);
}

bool SdCard::matches(const QByteArray &pattern, const QByteArray &name) {
    // Both spellings of "all" short-circuit, so a name without a dot still matches "*.*".
    if (pattern == "*.*" || pattern == "*") return true;
    // fromLatin1 maps each byte to one character, so CP866 name bytes reach the expression
    // unchanged. The wildcard must match the whole name, ignoring case.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(pattern)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromLatin1(name)).hasMatch();
}

QByteArray SdCard::listing(const QByteArray &pattern) const {
    QByteArray out;
    // The size shown is listed, not the content length, so huge.bin appears at 1200.
    for (const File &f : files_)
        if (matches(pattern, f.name)) out += f.name + ' ' + QByteArray::number(f.listed) + "\r\n";
    return out;
}

// The pointer refers into files_ and is good only until remove changes the list.
const SdCard::File *SdCard::find(const QByteArray &name) const {
    for (const File &f : files_)
        if (f.name == name) return &f;
    return nullptr;
}

bool SdCard::read(const QByteArray &name, QByteArray *content) const {
    const File *f = find(name);
    if (!f || f->sent != f->content.size() || f->announced != f->sent) return false;
    *content = f->content;
    return true;
}

QByteArray SdCard::remove(const QByteArray &pattern) {
    QByteArray out;
    // Walking from the end stops removeAt from shifting entries not yet visited. Prepend then puts
    // the replies back in card order.
    for (int i = files_.size() - 1; i >= 0; --i) {
        if (!matches(pattern, files_[i].name)) continue;
        out.prepend("delete: " + files_[i].name + " OK\r\n");
        files_.removeAt(i);
    }
    return out;
}

QList<QByteArray> SdCard::names() const {
    QList<QByteArray> out;
    for (const File &f : files_) out.append(f.name);
    return out;
}

}  // namespace sim
