/*
 * Builds the three status bar labels once and passes every text through fieldText before showing
 * it. The report label stretches (factor 1), while the recording and connection labels are
 * permanent fields on the right, and the recording field is hidden while empty. Each label is
 * plain text, so instrument text is never rendered as markup.
 */
#include "app/StatusPanel.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace orvanta {

StatusPanel::StatusPanel(QMainWindow *main) : QObject(main) {
    QStatusBar *bar = main->statusBar();
    report_ = new QLabel(bar);
    report_->setObjectName(QStringLiteral("statusReport"));
    report_->setTextFormat(Qt::PlainText);
    bar->addWidget(report_, 1);
    recording_ = new QLabel(bar);
    recording_->setObjectName(QStringLiteral("statusRecording"));
    recording_->setTextFormat(Qt::PlainText);
    recording_->hide();
    bar->addPermanentWidget(recording_);
    connection_ = new QLabel(bar);
    connection_->setObjectName(QStringLiteral("statusConnection"));
    connection_->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(connection_);
}

QString StatusPanel::fieldText(const QString &text) {
    // SectionSkipEmpty skips leading empty lines, so the first line that has text is taken.
    QString line = text.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty);
    QString out;
    out.reserve(std::min<int>(line.size(), kMaxChars + 1));
    for (QChar c : line) {
        if (c.category() == QChar::Other_Control) continue;
        out.append(c);
        // Stops at kMaxChars + 1 kept characters, enough to know whether to cut, without copying
        // the rest of a long line.
        if (out.size() > kMaxChars) break;
    }
    out = out.trimmed();
    // Example: with 200 printable characters, 161 are kept, then cut to 159 plus the ellipsis,
    // which makes 160.
    if (out.size() > kMaxChars) out = out.left(kMaxChars - 1) + QChar(0x2026);
    return out;
}

void StatusPanel::setConnection(const QString &text) { connection_->setText(fieldText(text)); }

void StatusPanel::setRecording(const QString &text) {
    recording_->setText(fieldText(text));
    // Visibility follows the text after cutting, so a text of only control characters hides the
    // field.
    recording_->setVisible(!recording_->text().isEmpty());
}

void StatusPanel::report(const QString &text) {
    report_->setText(fieldText(text));
    // Listeners get the shown, cut text, not the text that was passed in.
    emit reported(report_->text());
}

void StatusPanel::clearReport() { report_->clear(); }

QString StatusPanel::connection() const { return connection_->text(); }
QString StatusPanel::recording() const { return recording_->text(); }
QString StatusPanel::lastReport() const { return report_->text(); }

}  // namespace orvanta
