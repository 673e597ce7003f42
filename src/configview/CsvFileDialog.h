#pragma once
#include <QString>

class QWidget;

namespace orvanta {

// File dialogs for table CSV files (presets, correction tables). Both start
// in the folder of the file last chosen in this session, else in the user's
// home folder; an empty result means the user cancelled. GUI thread only.
QString askCsvSaveName(QWidget *parent, const QString &caption);
QString askCsvOpenName(QWidget *parent, const QString &caption);

// The folder the next dialog starts in.
QString csvStartFolder();

}  // namespace orvanta
