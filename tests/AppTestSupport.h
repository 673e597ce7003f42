#pragma once
// Fixtures for tests that run the whole application against simulated
// instruments: the port list the application sees instead of the system's.
#include <QList>

#include "app/Application.h"
#include "link/PortInfo.h"

namespace orvanta::test {

// Options under which discovery lists exactly `ports` (no system port).
inline AppOptions withPorts(QList<PortInfo> ports) {
    AppOptions o;
    o.extraPorts = [ports] { return ports; };
    o.replaceSystemPorts = true;
    return o;
}

// A simulated instrument's pseudo-terminal, listed with the tinySA's USB IDs.
inline PortInfo simPort(const QString &path) { return PortInfo{path, 0x0483, 0x5740, true, QStringLiteral("tinySA4")}; }

}  // namespace orvanta::test
