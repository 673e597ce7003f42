#include "app/Look.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

#include "app/ReadableText.h"

namespace orvanta {

namespace {
const char *const kFusion = "Fusion";

// The look the application had before the first change.
struct SystemLook {
    QString style;
    QPalette palette;
    QPalette toolTipPalette;
};
const SystemLook &systemLook() {
    static const SystemLook system{QApplication::style()->objectName(), QApplication::palette(), QToolTip::palette()};
    return system;
}

void setStyle(const QString &name) {
    if (name.isEmpty() || QApplication::style()->objectName().compare(name, Qt::CaseInsensitive) == 0) return;
    if (QStyle *style = QStyleFactory::create(name)) QApplication::setStyle(style);
}
}  // namespace

Look lookFromText(const QString &text) {
    if (text == QLatin1String("Dark")) return Look::Dark;
    if (text == QLatin1String("Light")) return Look::Light;
    return Look::System;
}

QPalette darkPalette() {
    const QColor window(53, 53, 53);
    const QColor base(36, 36, 36);
    const QColor text(232, 232, 232);
    const QColor dim(128, 128, 128);
    const QColor accent(42, 130, 218);
    QPalette p(window, window);  // button and window; Fusion derives its bevels from them
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 96, 96));
    p.setColor(QPalette::Link, accent.lighter(130));
    p.setColor(QPalette::LinkVisited, accent.lighter(110));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, dim);
    return p;
}

void applyLook(Look look) {
    systemLook();  // noted before anything changes
    // A new style brings its own palette, so the palette is always set after it.
    switch (look) {
    case Look::System:
        setStyle(systemLook().style);
        QApplication::setPalette(systemLook().palette);
        QToolTip::setPalette(systemLook().toolTipPalette);
        break;
    case Look::Light: {
        setStyle(QString::fromLatin1(kFusion));
        const QPalette light = QApplication::style()->standardPalette();
        QApplication::setPalette(light);
        QToolTip::setPalette(light);
        break;
    }
    case Look::Dark:
        setStyle(QString::fromLatin1(kFusion));
        QApplication::setPalette(darkPalette());
        QToolTip::setPalette(darkPalette());
        break;
    }
    // A widget with a style sheet, and its children, keep the palette they
    // were polished with: polish them again so that they follow, and keep
    // their text readable.
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->styleSheet().isEmpty()) continue;
        QList<QWidget *> tree = w->findChildren<QWidget *>();
        tree.prepend(w);
        for (QWidget *t : tree) {
            t->style()->unpolish(t);
            t->style()->polish(t);
            ReadableText::fit(t);
        }
    }
}

}  // namespace orvanta
