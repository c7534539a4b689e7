#pragma once
// The bus frequency list: up to a few ten thousand entries, so the texts are
// made on demand (app::BusEntryText) rather than stored. Entry i shows
// slot i of BusChoiceTable and carries i as its item data (Qt::UserRole).

#include <QAbstractListModel>

#include "app/app_state.h"

namespace lokra::ui {

class BusListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BusListModel(const app::AppState& state, QObject* parent = nullptr);

    // Shows the first `count` slots of the table; 0 empties the list.
    void Reset(int count);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const app::AppState& State;
    int Count = 0;
};

}  // namespace lokra::ui
