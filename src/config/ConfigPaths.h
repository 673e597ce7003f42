#pragma once
#include <QString>

namespace orvanta {

// The directories the configuration database is looked for in, in the order
// getPath() uses them. Made once at start-up by standard(); tests build their
// own over temporary directories.
struct ConfigPaths {
    QString perUserDir;  // the working copy's directory: <XDG config home>/Orvanta
    QString siteDir;     // site-wide copy: <first entry of XDG_CONFIG_DIRS>/Orvanta
    QString programDir;  // where the forms and the shipped database lie
    QString workingDir;  // the process's current directory

    // perUserDir from the platform's per-user configuration location (on Linux
    // XDG_CONFIG_HOME, default ~/.config) with no vendor level; siteDir from the
    // first entry of XDG_CONFIG_DIRS only (start-up sets "/etc:/usr/local/etc",
    // so /usr/local/etc is never searched); workingDir the current directory.
    // ORVANTA_SITE_CONFIG_DIR, when set and not empty, names siteDir itself
    // instead: tests give every program they run a site-wide directory of its
    // own, so that a package installed on the machine (/etc/Orvanta) does not
    // change what they see.
    static ConfigPaths standard(const QString &programDir);
};

}  // namespace orvanta
