#pragma once
// Rigs of the instrument data tools: the simulated instrument behind a
// pseudo-terminal, opened and identified by a real InstrumentLink, and the tools'
// dialogs loaded from their forms.
#include <QFile>
#include <QUiLoader>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "sim/lib/PtyHost.h"

namespace orvanta::test {

// The instrument link with the run state the tools share with it.
struct Link : InstrumentLink {
    RunState state;
};

// A link connected to a fresh simulated instrument.
struct SimInstrument {
    explicit SimInstrument(sim::Options options = {}) : host(options) {}
    // Starts the simulator and runs the port test on it; true when the port
    // is open and the model identified.
    bool open() {
        const QString path = host.start();
        if (path.isEmpty()) return false;
        const bool ultra = host.options().model == sim::Model::Ultra;
        link.testPort(
            PortInfo{path, 0x0483, 0x5740, true, ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA")});
        return link.isOpen() && link.model != Model::Unknown;
    }
    // Commands the instrument received since the last call, without CR.
    QStringList newCommands() {
        const QStringList all = host.transcript();
        const QStringList fresh = all.mid(seen);
        seen = all.size();
        return fresh;
    }
    sim::PtyHost host;
    Link link;
    int seen = 0;
};

// A dialog loaded from its form in the resource directory.
inline std::unique_ptr<QWidget> loadForm(const QString &fileName) {
    QUiLoader loader;
    QFile file(resourceDir() + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return std::unique_ptr<QWidget>(loader.load(&file));
}

}  // namespace orvanta::test
