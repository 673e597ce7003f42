#pragma once
class QAbstractButton;
class QLineEdit;

namespace orvanta {

class SweepRecorder;

// Binds the preferences' recording controls to the recorder: saveSweep turns
// recording on and off (a click that turns it on asks for a folder once), the
// recordFolder field is the folder (a chosen folder is written into it), and
// recordFolderChoose asks for one. Unless the recorder already has one, its
// folder question becomes a folder dialog over saveSweep's window. Any
// control may be null. GUI thread.
void bindRecordingControls(SweepRecorder &recorder, QAbstractButton *saveSweep, QLineEdit *folder,
                           QAbstractButton *choose);

}  // namespace orvanta
