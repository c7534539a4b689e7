/*
 * Stores just a row count; data() makes each text from the engine when a view asks.
 */
#include "ui/bus_list_model.h"

namespace lokra::ui {

// Engine and separator are held by reference, so both must outlive the model.
BusListModel::BusListModel(const EngineState& engine, const char& decimalSeparator, QObject* parent)
    : QAbstractListModel(parent), Engine(engine), DecimalSeparator(decimalSeparator) {}

void BusListModel::Reset(int count) {
    // A full reset makes attached views drop their current index and selection.
    beginResetModel();
    Count = count;
    endResetModel();
}

// The list is flat: an entry, as parent, has no rows.
int BusListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count; }

QVariant BusListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return QString::fromStdString(BusEntryText(Engine, index.row(), DecimalSeparator));
        case Qt::UserRole: return index.row();
        default: return {};
    }
}

}  // namespace lokra::ui
