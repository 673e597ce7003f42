#include "app/CustomDialogue.h"

#include <QIcon>

#include "app/FormLoader.h"

namespace orvanta {

CustomDialogue::CustomDialogue(const QString &formPath, const QString &iconPath) : QDialog(nullptr) {
    FormLoader loader;
    loader.loadInto(formPath, this);
    setModal(false);
    if (!iconPath.isEmpty()) setWindowIcon(QIcon(iconPath));
}

}  // namespace orvanta
