/*
 * Decides what an instrument's firmware supports from its version text. parse matches the first
 * line against one pattern and fills a Version; fromFields rebuilds that text from the link's
 * split fields. atLeast compares the release tag first and the commit count only within the same
 * tag. hasAbort, streamsContinuously and upgradeHint are thresholds on atLeast at v1.4.
 */
#include "link/Firmware.h"

#include <QRegularExpression>
#include <tuple>

namespace orvanta::firmware {

namespace {
constexpr int kAbortBuild = 166;
constexpr int kStreamingBuild = 177;
}  // namespace

Version parse(const QString &versionText) {
    // project _ v<major>.<minor>[.<patch>] - <count> [- g<hash>] [- dirty]
    static const QRegularExpression re(QStringLiteral(
        "^([A-Za-z0-9]+)_v(\\d{1,4})\\.(\\d{1,4})(?:\\.(\\d{1,4}))?-(\\d{1,7})(?:-g[0-9a-f]+)?(?:-dirty)?$"));
    Version v;
    // Only the first line counts, and it is trimmed, so a reply with more lines after the version
    // can still match.
    const QString first = versionText.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QRegularExpressionMatch m = re.match(first);
    // With no match, major, minor and build stay at -1, so known() is false.
    if (!m.hasMatch()) return v;
    v.project = m.captured(1);
    v.major = m.captured(2).toInt();
    v.minor = m.captured(3).toInt();
    v.patch = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    v.build = m.captured(5).toInt();
    return v;
}

Version fromFields(const QStringList &fields) {
    if (fields.isEmpty()) return {};
    // Field 0 is joined back with "_" and the rest with "-". So ["tinySA4", "v1.4", "187"] gives
    // "tinySA4_v1.4-187", which matches the pattern.
    return parse(fields.first() + QLatin1Char('_') + fields.mid(1).join(QLatin1Char('-')));
}

bool atLeast(const Version &v, int major, int minor, int build) {
    if (!v.known()) return false;
    // A later release tag has everything of every build of an earlier one.
    if (std::tie(v.major, v.minor) != std::tie(major, minor))
        return std::tie(v.major, v.minor) > std::tie(major, minor);
    // With the same major and minor, any patch release passes whatever its count, so v1.4.1-3
    // clears the 166 threshold. Otherwise v1.4-165 fails and v1.4-166 passes.
    return v.patch > 0 || v.build >= build;
}

bool hasAbort(const Version &v) { return atLeast(v, 1, 4, kAbortBuild); }

bool streamsContinuously(const Version &v) { return atLeast(v, 1, 4, kStreamingBuild); }

QString streamingVersion() { return QStringLiteral("v1.4-%1").arg(kStreamingBuild); }

QString upgradeHint(const Version &v) {
    if (streamsContinuously(v)) return {};
    return QStringLiteral(
               "This firmware sweeps one command at a time: for the fastest scan speed, upgrade it to %1 "
               "or later")
        .arg(streamingVersion());
}

QString modelName(const QString &identifier) {
    if (identifier == QLatin1String("tinySA4")) return QStringLiteral("tinySA Ultra");
    return identifier;
}

}  // namespace orvanta::firmware
