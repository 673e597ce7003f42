/*
 * Binds the controls listed for a one-row table to that table's columns through a
 * QDataWidgetMapper that carries a MapperDelegate and submits on its own. attach builds the mapper
 * and hands ownership to the ModelView, and mapWidget then reads the mapping rows for one model
 * name, turns each "window.object" reference into a widget and adds one mapping per row that
 * resolves. restore moves the mapper to row 0 so the stored values reach the widgets, and submit
 * writes the widgets back.
 */
#include "configview/ControlMapper.h"

#include <QDataWidgetMapper>
#include <QDebug>
#include <QSqlRecord>

#include "base/Windows.h"
#include "config/ModelView.h"
#include "config/SqlText.h"
#include "configview/MapperDelegate.h"

namespace orvanta {

// The delegate is given the mapper as its QObject parent, so it is destroyed with the mapper.
ControlMapper::ControlMapper(ModelView &model) : model_(model), mapper_(std::make_unique<QDataWidgetMapper>()) {
    mapper_->setModel(model.tm);
    mapper_->setItemDelegate(new MapperDelegate(mapper_.get()));
    mapper_->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
}

// Defaulted here, where QDataWidgetMapper is a complete type, so the unique_ptr can delete it.
ControlMapper::~ControlMapper() = default;

ControlMapper &ControlMapper::attach(ModelView &model) {
    std::unique_ptr<ControlMapper> mapper(new ControlMapper(model));
    // Taken before the move; it stays valid because the heap object itself is not moved, only its
    // ownership.
    ControlMapper &ref = *mapper;
    model.setBinding(std::move(mapper));
    return ref;
}

int ControlMapper::mapWidget(const QString &modelName, ModelView &maps, const Windows &windows) {
    maps.tm->setFilter(QStringLiteral("model = %1").arg(sqlLiteral(modelName)));
    maps.tm->select();
    maps.unlimited();
    const int guiCol = maps.tm->record().indexOf(QStringLiteral("gui"));
    const int colCol = maps.tm->record().indexOf(QStringLiteral("column"));
    int bound = 0;
    for (int r = 0; r < maps.tm->rowCount(); ++r) {
        const QString gui = maps.tm->data(maps.tm->index(r, guiCol)).toString();
        bool ok = false;
        // The column must parse as an integer after trimming: " 3 " gives 3, while "x" or an empty
        // cell leaves ok false.
        const int column = maps.tm->data(maps.tm->index(r, colCol)).toString().trimmed().toInt(&ok);
        ControlRef ref;
        QWidget *window = parseControlRef(gui, &ref) ? windows.byName(ref.window) : nullptr;
        QWidget *control = window ? window->findChild<QWidget *>(ref.object) : nullptr;
        // Column 0 is refused along with columns past the bound table's end, which is model_ and
        // not maps: with 5 columns, 4 is mapped and 5 is skipped.
        if (!control || !ok || column <= 0 || column >= model_.tm->columnCount()) {
            qDebug().noquote() << "mapWidget(): skipped" << modelName << gui << column;
            continue;
        }
        mapper_->addMapping(control, column);
        ++bound;
    }
    // Counts only the mappings actually added, not the skipped rows.
    return bound;
}

bool ControlMapper::submit() { return mapper_->submit(); }

void ControlMapper::restore() { mapper_->setCurrentIndex(0); }

}  // namespace orvanta
