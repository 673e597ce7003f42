/*
 * Builds the shell command texts sent to the instrument and reads its version reply into fields.
 * firmwareFields splits the reply once, and firmwareBuild, isUsableFirmware, instrumentName and
 * knownTo then read that same list by position: 0 is the model, 1 the release tag and 2 the commit
 * count. knownTo hands the list to the firmware functions, which rebuild a Version from it.
 */
#include "link/Commands.h"

#include <QTextCodec>

#include "link/Firmware.h"

namespace orvanta::commands {

bool isInstrumentPort(const PortInfo &port) {
    return port.hasUsbIds && port.vendorId == kVendorId && port.productId == kProductId;
}

// osName is lowercased before the test, so "Linux" and "Darwin" as kernelType gives them both
// match. Every other system gets the fixed text.
QString identify(const PortInfo &port, const QString &osName) {
    const QString os = osName.toLower();
    if (os == QLatin1String("linux") || os == QLatin1String("darwin")) return port.product;
    return QStringLiteral("USB device");
}

QString deviceEntry(const PortInfo &port, const QString &osName) {
    return identify(port, osName) + QStringLiteral(" on ") + port.device;
}

// For example, "tinySA4_v1.4-187-gc385f30" becomes ["tinySA4", "v1.4", "187", "gc385f30"]. An
// empty text gives one empty field.
QStringList firmwareFields(const QString &versionText) {
    QString t = versionText;
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    return t.split(QLatin1Char('-'));
}

int firmwareBuild(const QStringList &fields) {
    if (fields.size() < 3) return -1;
    bool ok = false;
    // In the example, field 2 "187" gives 187. A field 2 that is not numeric gives -1, as do fewer
    // than three fields.
    const int b = fields.at(2).trimmed().toInt(&ok, 10);
    return ok ? b : -1;
}

bool isUsableFirmware(const QStringList &fields) {
    return fields.size() >= 3 && fields.at(1).startsWith(QLatin1Char('v'));
}

QString instrumentName(const QStringList &fields) {
    // fields.value(0) gives an empty string for an empty list, and modelName returns it unchanged.
    // The example fields name "tinySA Ultra v1.4-187".
    QString name = firmware::modelName(fields.value(0));
    if (fields.size() >= 3) name += QLatin1Char(' ') + fields.at(1) + QLatin1Char('-') + fields.at(2);
    return name;
}

bool knownTo(const QString &command, bool ultra, const QStringList &fields) {
    // Only the first word decides, except for "spur". "abort on\r" has the word "abort", so it
    // goes by the firmware even on an Ultra. On the basic model "spur auto\r", trimmed to "spur
    // auto", is refused, while "spur on" passes.
    const QString word = command.section(QLatin1Char(' '), 0, 0).trimmed();
    if (word == QLatin1String("abort")) return firmware::hasAbort(firmware::fromFields(fields));
    if (ultra) return true;
    static const QStringList ultraOnly{QStringLiteral("lna"), QStringLiteral("time"), QStringLiteral("sd_list"),
                                       QStringLiteral("sd_read"), QStringLiteral("sd_delete")};
    if (ultraOnly.contains(word)) return false;
    if (word == QLatin1String("spur")) return command.trimmed() != QLatin1String("spur auto");
    return true;
}

QString spurCommand(const QString &spurText, bool ultra) {
    QString word = spurText;
    // Only the exact text "auto" is mapped; any other word is sent as given.
    if (word == QLatin1String("auto") && !ultra) word = QStringLiteral("on");
    return QStringLiteral("spur ") + word + QLatin1Char('\r');
}

QString attenuateCommand(bool automatic, int value) {
    return QStringLiteral("attenuate ") + (automatic ? QStringLiteral("auto") : QString::number(value)) +
           QLatin1Char('\r');
}

QString lnaCommand(bool on) { return on ? QStringLiteral("lna on\r") : QStringLiteral("lna off\r"); }

QString repeatCommand(int count) { return QStringLiteral("repeat ") + QString::number(count) + QLatin1Char('\r'); }

QString clockCommand(const QDateTime &local) {
    const QDate d = local.date();
    const QTime t = local.time();
    // Pads to two decimal digits, so 7 becomes "07". For example, 2024-03-07 14:05:09 gives "time
    // b 0x240307 0x140509\r".
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("time b 0x") + QString::number(d.year() - 2000) + two(d.month()) + two(d.day()) +
           QStringLiteral(" 0x") + two(t.hour()) + two(t.minute()) + two(t.second()) + QLatin1Char('\r');
}

QString notAnsweringLog(const QString &command) {
    // Trimming drops the command's trailing CR, and only its first 47 characters are kept.
    return QStringLiteral("no answer to \"%1\": the tinySA is not answering").arg(command.trimmed().left(47));
}

QString decode(const QByteArray &bytes) {
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(bytes);  // invalid sequences become U+FFFD
}

}  // namespace orvanta::commands
