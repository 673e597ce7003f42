#include "app/ReadableText.h"

#include <QEvent>
#include <QRegularExpression>
#include <QWidget>
#include <cmath>

namespace orvanta {

namespace {
// Set on a widget whose text colour we chose, so that a palette of its own
// that someone else gave it is never reset.
const char *const kFitted = "orvantaReadableText";
}  // namespace

ReadableText::ReadableText(QObject *parent) : QObject(parent) {}

QColor ReadableText::backgroundOf(const QString &styleSheet) {
    static const QRegularExpression re(QStringLiteral("background-color\\s*:\\s*'?\\s*([^;']*?)\\s*'?\\s*(;|$)"));
    const auto m = re.match(styleSheet);
    if (!m.hasMatch() || m.captured(1).isEmpty()) return {};
    return QColor(m.captured(1));
}

QColor ReadableText::textFor(const QColor &background) {
    // Relative luminance of sRGB; black reads better than white above 0.179,
    // where both give the same contrast ratio.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double l =
        0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) + 0.0722 * linear(background.blueF());
    return l > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor ReadableText::backgroundFor(const QWidget *w) {
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (!p->styleSheet().isEmpty()) return backgroundOf(p->styleSheet());
    return {};
}

void ReadableText::fit(QWidget *w) {
    const QColor bg = backgroundFor(w);
    if (bg.isValid()) {
        const QColor text = textFor(bg);
        QPalette p;  // only the text colours are set: the rest still follows the look
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            p.setColor(QPalette::Active, role, text);
            p.setColor(QPalette::Inactive, role, text);
        }
        w->setPalette(p);
        w->setProperty(kFitted, true);
    } else if (w->property(kFitted).toBool()) {
        w->setPalette(QPalette());  // inherit again
        w->setProperty(kFitted, false);
    }
}

bool ReadableText::eventFilter(QObject *watched, QEvent *event) {
    // A new style sheet arrives as a style change, first at the widget that
    // got it, then at each of its children, after the style has applied it.
    // A child made later (the list a drop-down opens, made when it first
    // opens) gets the style sheet when it is polished.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::Polish) && watched->isWidgetType())
        fit(static_cast<QWidget *>(watched));
    return false;
}

}  // namespace orvanta
