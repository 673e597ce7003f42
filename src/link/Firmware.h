#pragma once
#include <QString>
#include <QStringList>

// What the instrument's firmware can do, decided from its whole version text
// ("tinySA4_v1.4-187-gc385f30": project, release tag, commits after the tag,
// abbreviated hash). The commit count alone means nothing across tags: the
// basic model's "tinySA_v1.3-317-g9d82970" is older than any v1.4 build
// although 317 is a large count. Plain functions, no I/O.
namespace orvanta::firmware {

struct Version {
    QString project;  // "tinySA4" (Ultra) or "tinySA" (basic)
    int major = -1;   // release tag v{major}.{minor}[.{patch}]
    int minor = -1;
    int patch = 0;
    int build = -1;  // commits after the tag
    // A tag and a commit count were both read.
    bool known() const { return major >= 0 && minor >= 0 && build >= 0; }
};

// Reads the first line of a version reply. Anything that does not follow the
// pattern gives a Version that is not known().
Version parse(const QString &versionText);
// The same from the fields the link keeps (the text split at "_" and "-").
Version fromFields(const QStringList &fields);

// True when v is v{major}.{minor} with at least `build` commits, or any later tag.
bool atLeast(const Version &v, int major, int minor, int build);

// The shell command "abort" exists (v1.4-166 on). Without it the shell reads
// nothing while a scanraw runs, so nothing may be sent before it ends.
bool hasAbort(const Version &v);
// scanraw option 2: sweep after sweep from one command, "}{" between sweeps
// (v1.4-177 on). Without it every sweep takes a command of its own.
bool streamsContinuously(const Version &v);

// The version that streams: "v1.4-177".
QString streamingVersion();

// What the window says about a firmware that cannot stream (the same test as
// the measurement's, streamsContinuously): the advice to upgrade to
// streamingVersion(); empty for a firmware that streams.
QString upgradeHint(const Version &v);

// "tinySA Ultra" for the model identifier or USB product "tinySA4", "tinySA"
// for "tinySA"; any other text unchanged.
QString modelName(const QString &identifier);

}  // namespace orvanta::firmware
