#include "app/CustomDialogue.h"

#include <QDialogButtonBox>
#include <QIcon>

#include "app/FormLoader.h"

namespace orvanta {

CustomDialogue::CustomDialogue(const QString &formPath, const QString &iconPath) : QDialog(nullptr) {
    FormLoader loader;
    loader.loadInto(formPath, this);
    setModal(false);
    if (!iconPath.isEmpty()) setWindowIcon(QIcon(iconPath));
    // The form's buttons end the dialog the way Escape and the title bar's
    // close button do: OK accepts, Close rejects, and each ends in finished().
    for (QDialogButtonBox *box : findChildren<QDialogButtonBox *>()) {
        connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
}

}  // namespace orvanta
