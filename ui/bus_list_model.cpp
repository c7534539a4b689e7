#include "ui/bus_list_model.h"

namespace lokra::ui {

BusListModel::BusListModel(const app::AppState& state, QObject* parent) : QAbstractListModel(parent), State(state) {}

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
        case Qt::AccessibleTextRole: return QString::fromStdString(app::BusEntryText(State, index.row()));
        case Qt::UserRole: return index.row();
        default: return {};
    }
}

}  // namespace lokra::ui
