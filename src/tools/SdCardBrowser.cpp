#include "tools/SdCardBrowser.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include "app/Log.h"
#include "app/PopUp.h"
#include "app/Windows.h"
#include "link/Analyser.h"
#include "tools/SdListing.h"

namespace orvanta {

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kInfo = QStringLiteral("Info");
const QString kCritical = QStringLiteral("Critical");

// Content is read in pieces of this size, each with its own wait bound, so a
// stalled transfer is noticed within seconds whatever the file's length.
constexpr int kChunk = 64 * 1024;

// Puts the port's read time-out back to 1 s however the transfer ends.
struct TimeoutAfterTransfer {
    SerialStream &port;
    ~TimeoutAfterTransfer() { port.setTimeout(1.0); }
};

}  // namespace

SdBrowserWidgets SdBrowserWidgets::find(QWidget *mainWindow, QWidget *filebrowse) {
    SdBrowserWidgets w;
    w.mainWindow = mainWindow;
    w.dialog = filebrowse;
    w.listWidget = control<QListWidget>(filebrowse, "listWidget");
    w.picture = control<QLabel>(filebrowse, "picture");
    w.download = control<QPushButton>(filebrowse, "download");
    w.saveAll = control<QPushButton>(filebrowse, "saveAll");
    w.saveProgress = control<QProgressBar>(filebrowse, "saveProgress");
    w.downloadInfo = control<QLabel>(filebrowse, "downloadInfo");
    w.askForPath = control<QCheckBox>(filebrowse, "askForPath");
    return w;
}

SdCardBrowser::SdCardBrowser(Analyser &tinySA, const SdBrowserWidgets &widgets, QObject *parent)
    : QObject(parent), tinySA_(tinySA), w_(widgets) {
    chooseFolder = [](QWidget *parentWindow, const QString &caption) {
        return QFileDialog::getExistingDirectory(parentWindow, caption);
    };
}

void SdCardBrowser::connectActive() {
    connect(w_.download, &QPushButton::clicked, this, [this] { saveFile(true); });
    connect(w_.saveAll, &QPushButton::clicked, this, [this] { saveFile(false); });
    connect(w_.listWidget, &QListWidget::itemClicked, this, [this] { fileShow(); });
}

void SdCardBrowser::dialogBrowse() {
    if (tinySA_.isOpen() && tinySA_.tinySA4 != ModelFlag::Ultra) {
        popUp(w_.mainWindow, QStringLiteral("TinySA basic does not have file storage"), kOk, kInfo);
        return;
    }
    if (tinySA_.threadRunning) {
        popUp(w_.mainWindow, QStringLiteral("Cannot browse tinySA whilst a scan is running"), kOk, kInfo);
        return;
    }
    if (!tinySA_.isOpen()) {
        popUp(w_.mainWindow, QStringLiteral("TinySA not found"), kOk, kCritical);
        return;
    }
    QString listing;
    try {
        listing = listSD();
    } catch (const SerialError &) {
        reportSerialError("listing");
        return;
    }
    const QString error = sdListingError(listing);
    if (!error.isEmpty()) logLine(QStringLiteral("SD card listing: %1").arg(error));
    w_.listWidget->clear();
    w_.listWidget->addItems(sdFileNames(listing));
    if (w_.dialog) {
        w_.dialog->show();
        w_.dialog->raise();
        w_.dialog->activateWindow();
    }
}

QString SdCardBrowser::listSD() {
    if (!tinySA_.isOpen()) return QString();
    tinySA_.clearBuffer();
    return tinySA_.serialQuery(QStringLiteral("sd_list\r"));
}

QByteArray SdCardBrowser::readSD(const QString &fileName, bool *complete) {
    if (complete) *complete = false;
    lastLength_ = -1;
    lastRefusal_.clear();
    if (!tinySA_.isOpen()) throw SerialError("port not open");
    SerialStream &port = *tinySA_.usb;
    TimeoutAfterTransfer restore{port};

    port.write((QStringLiteral("sd_read ") + fileName + QLatin1Char('\r')).toUtf8());
    port.readLine();  // the echo (and, in a run of transfers, the previous prompt)

    // The length and the content are not bound by the normal read time-out,
    // but by one derived from their size: a stalled instrument must not hold
    // the GUI thread for ever.
    port.setTimeout(sdTransferBound(0));
    const QByteArray header = port.read(4);
    if (header.size() < 4) return QByteArray();
    if (isSdRefusal(header)) {
        port.setTimeout(1.0);
        lastRefusal_ = QString::fromUtf8(header + port.readLine()).trimmed();
        return QByteArray();
    }
    const qint32 length = sdLength(header);
    if (length < 0) {
        lastRefusal_ = QStringLiteral("invalid length %1").arg(length);
        return QByteArray();
    }
    lastLength_ = length;

    QByteArray content;
    content.reserve(qMin(length, 4 * kChunk));
    while (content.size() < length) {
        const int want = qMin(kChunk, length - content.size());
        port.setTimeout(sdTransferBound(want));
        const QByteArray part = port.read(want);
        content += part;
        if (part.size() < want) break;
    }
    if (complete) *complete = content.size() == length;
    return content;
}

bool SdCardBrowser::reportIncomplete(const QString &fileName, qint64 got, bool complete) {
    if (complete) return true;
    if (!lastRefusal_.isEmpty()) {
        logLine(QStringLiteral("SD card file %1 could not be read: %2").arg(fileName, lastRefusal_));
        popUp(w_.mainWindow, QStringLiteral("SD card file %1 could not be read: %2").arg(fileName, lastRefusal_),
              kOk, kCritical);
    } else if (lastLength_ < 0) {
        logLine(QStringLiteral("SD card transfer of %1 stalled before its length").arg(fileName));
        popUp(w_.mainWindow, QStringLiteral("SD card transfer of %1 stalled").arg(fileName), kOk, kCritical);
    } else {
        logLine(QStringLiteral("SD card transfer of %1 stalled after %2 of %3 bytes")
                    .arg(fileName)
                    .arg(got)
                    .arg(lastLength_));
        popUp(w_.mainWindow,
              QStringLiteral("SD card transfer of %1 stalled after %2 of %3 bytes").arg(fileName).arg(got).arg(lastLength_),
              kOk, kCritical);
    }
    return false;
}

void SdCardBrowser::reportSerialError(const char *where) {
    logLine(QStringLiteral("serial port exception"));
    qDebug() << "SD card browser: serial error while" << where;
    popUp(w_.mainWindow, QStringLiteral("Serial port exception"), kOk, kCritical);
}

bool SdCardBrowser::portUsable() {
    if (tinySA_.threadRunning) {
        popUp(w_.mainWindow, QStringLiteral("Cannot browse tinySA whilst a scan is running"), kOk, kInfo);
        return false;
    }
    if (!tinySA_.isOpen()) {
        popUp(w_.mainWindow, QStringLiteral("TinySA not found"), kOk, kCritical);
        return false;
    }
    return true;
}

void SdCardBrowser::saveFile(bool single) {
    QListWidgetItem *current = w_.listWidget->currentItem();
    if (single && !current) return;
    if (!portUsable()) return;
    w_.saveProgress->setValue(0);
    try {
        const QStringList lines = sdListingLines(listSD());
        const int n = lines.size();
        for (int i = 0; i < n; ++i) {
            if (tinySA_.directory.isEmpty())
                tinySA_.directory = chooseFolder(w_.mainWindow, QStringLiteral("Select folder to save SD card file"));
            if (tinySA_.directory.isEmpty()) return;  // cancelled: files saved so far stay
            const QString name = single ? current->text() : sdFileName(lines[i]);
            if (!isPlainFileName(name)) {
                // A name from the instrument that would leave the folder.
                logLine(QStringLiteral("SD card file name refused: %1").arg(name));
                if (single) return;
                continue;
            }
            const QString path = QDir(tinySA_.directory).filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                logLine(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
                popUp(w_.mainWindow, QStringLiteral("Cannot write %1").arg(path), kOk, kCritical);
                return;
            }
            bool complete = false;
            const QByteArray content = readSD(name, &complete);
            file.write(content);  // what arrived stays, even from an incomplete transfer
            file.close();
            if (!reportIncomplete(name, content.size(), complete)) return;
            w_.saveProgress->setValue(100 * (i + 1) / n);
            w_.downloadInfo->setText(tinySA_.directory);
            if (w_.askForPath->isChecked()) tinySA_.directory.clear();
            if (single) {
                w_.saveProgress->setValue(100);
                return;
            }
        }
    } catch (const SerialError &) {
        reportSerialError("saving");
    }
}

void SdCardBrowser::fileShow() {
    QListWidgetItem *current = w_.listWidget->currentItem();
    if (!current) return;
    if (!portUsable()) return;
    tinySA_.memF.clear();
    w_.picture->clear();
    const QString name = current->text();
    try {
        tinySA_.clearBuffer();
        bool complete = false;
        tinySA_.memF = readSD(name, &complete);
        if (!reportIncomplete(name, tinySA_.memF.size(), complete)) return;
    } catch (const SerialError &) {
        reportSerialError("showing");
        return;
    }
    if (name.right(3) == QLatin1String("bmp")) {
        QImage image;
        if (image.loadFromData(tinySA_.memF)) w_.picture->setPixmap(QPixmap::fromImage(image));
        else logLine(QStringLiteral("SD card file %1 is not a readable image").arg(name));
    }
}

}  // namespace orvanta
