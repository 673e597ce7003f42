#pragma once
#include <QColor>
#include <QObject>
#include <QString>

class QWidget;

namespace orvanta {

// Keeps the text of a control readable on the coloured background its style
// sheet gives it (a trace's colour, the mixer mode, a pending stop): black on
// light colours, white on dark ones, whatever text colour the look's palette
// has. The style sheets themselves are left as they are. Install it on the
// application object; GUI thread only.
class ReadableText : public QObject {
    Q_OBJECT
public:
    explicit ReadableText(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The colour a style sheet's background-color declaration names, or an
    // invalid colour when there is none or it is empty.
    static QColor backgroundOf(const QString &styleSheet);
    // The background a widget's style sheet, or the nearest ancestor's that
    // has one, gives it (style sheets apply to children too, such as the
    // text field inside a spin box); invalid when there is none.
    static QColor backgroundFor(const QWidget *w);
    // Black or white, whichever reads better on `background`.
    static QColor textFor(const QColor &background);
    // Gives `w` the text colour for its background, or gives back the
    // inherited one when the background is gone. Only the text colours are
    // the widget's own, so it follows a later look otherwise.
    static void fit(QWidget *w);
};

}  // namespace orvanta
