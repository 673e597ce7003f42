// orvanta-demo: Orvanta with simulated tinySA instruments attached.
//
//   orvanta-demo [--model ultra|basic] [--build N] [--speed realistic|max]
//                [--devices N] [--fault NAME] [--seed N] [--device PATH]
//                [--transcript FILE]
//
// Each simulated instrument runs behind a pseudo-terminal, so the application
// reaches it through its real serial code; only the port enumeration is added.
// --device PATH presents an external serial device (for instance the
// pseudo-terminal of another program speaking the shell) as the one discovered
// tinySA instead. --transcript FILE writes, at exit, every command line the
// simulated instruments received (one per line, instrument by instrument).
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "sim/lib/Options.h"
#include "sim/lib/PtyHost.h"

namespace {

struct DemoArgs {
    sim::Options options;
    int devices = 1;
    QString externalDevice;
    QString transcript;
    std::vector<char *> passOn;  // arguments left for Qt (e.g. -platform)
};

[[noreturn]] void usage(const char *why) {
    std::fprintf(stderr,
                 "orvanta-demo: %s\n"
                 "usage: orvanta-demo [--model ultra|basic] [--build N] [--speed realistic|max]\n"
                 "                    [--devices N] [--fault NAME] [--seed N] [--device PATH]\n"
                 "                    [--transcript FILE]\n",
                 why);
    std::exit(2);
}

DemoArgs parse(int argc, char **argv) {
    DemoArgs a;
    a.passOn.push_back(argv[0]);
    auto value = [&](int &i) -> QString {
        if (i + 1 >= argc) usage("missing value");
        return QString::fromLocal8Bit(argv[++i]);
    };
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        bool ok = true;
        if (!std::strcmp(arg, "--model")) {
            const QString m = value(i);
            if (m == "ultra") a.options.model = sim::Model::Ultra;
            else if (m == "basic") a.options.model = sim::Model::Basic;
            else usage("--model takes ultra or basic");
        } else if (!std::strcmp(arg, "--build")) {
            a.options.build = value(i).toInt(&ok);
        } else if (!std::strcmp(arg, "--speed")) {
            const QString s = value(i);
            if (s == "realistic") a.options.speed = sim::Speed::Realistic;
            else if (s == "max") a.options.speed = sim::Speed::Max;
            else usage("--speed takes realistic or max");
        } else if (!std::strcmp(arg, "--devices")) {
            a.devices = value(i).toInt(&ok);
            ok = ok && a.devices >= 0 && a.devices <= 8;
        } else if (!std::strcmp(arg, "--fault")) {
            a.options.fault = value(i);
        } else if (!std::strcmp(arg, "--seed")) {
            a.options.seed = value(i).toUInt(&ok);
        } else if (!std::strcmp(arg, "--device")) {
            a.externalDevice = value(i);
        } else if (!std::strcmp(arg, "--transcript")) {
            a.transcript = value(i);
        } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            usage("help");
        } else {
            a.passOn.push_back(argv[i]);
        }
        if (!ok) usage("bad number");
    }
    a.passOn.push_back(nullptr);
    return a;
}

}  // namespace

int main(int argc, char **argv) {
    DemoArgs args = parse(argc, argv);
    std::vector<std::unique_ptr<sim::PtyHost>> hosts;
    QList<orvanta::PortInfo> ports;
    const QString product =
        args.options.model == sim::Model::Ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA");
    if (!args.externalDevice.isEmpty()) {
        ports.append({args.externalDevice, 0x0483, 0x5740, true, product});
    } else {
        for (int i = 0; i < args.devices; ++i) {
            sim::Options o = args.options;
            o.seed = args.options.seed + quint32(i);
            auto host = std::make_unique<sim::PtyHost>(o);
            const QString path = host->start();
            if (path.isEmpty()) {
                std::fprintf(stderr, "orvanta-demo: cannot start the simulated instrument\n");
                return 1;
            }
            ports.append({path, 0x0483, 0x5740, true, product});
            hosts.push_back(std::move(host));
        }
    }

    orvanta::AppOptions options;
    options.extraPorts = [ports] { return ports; };
    options.replaceSystemPorts = true;  // only the simulated instruments
    int qtArgc = int(args.passOn.size()) - 1;
    const int status = orvanta::runApplication(qtArgc, args.passOn.data(), options);

    QStringList lines;
    for (auto &h : hosts) {
        h->stop();
        lines += h->transcript();
    }
    if (!args.transcript.isEmpty()) {
        QFile f(args.transcript);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&f);
            for (const QString &l : lines) out << l << '\n';
        }
    }
    return status;
}
