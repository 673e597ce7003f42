// Runs a fuzz target's entry point once on every file named or found in the
// folders named on the command line: the seed corpora as plain tests of the
// main build, with any compiler and no fuzzing engine. A violated property
// aborts, which fails the test.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo arg(QString::fromLocal8Bit(argv[i]));
        QStringList paths;
        if (arg.isDir()) {
            for (const QString &name : QDir(arg.filePath()).entryList(QDir::Files, QDir::Name))
                paths << arg.filePath() + QLatin1Char('/') + name;
        } else {
            paths << arg.filePath();
        }
        for (const QString &path : paths) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++files;
        }
    }
    std::printf("%d inputs\n", files);
    return files > 0 ? 0 : 1;
}
