// The result items a vision script reported for one image, as a list model
// for QML. Fed from any thread; rows are inserted and removed only in the
// model's (the GUI) thread.
#pragma once

#include <QAbstractListModel>
#include <mutex>
#include <vector>

#include "quillbay/result_item.h"

namespace Quillbay {

class SCResultModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { PositionRole = Qt::UserRole + 1, LabelRole, BoundingBoxRole };

    explicit SCResultModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the items; the row count follows in the model's thread.
    void update(std::vector<ResultItem> items);

public slots:
    void adjustCount(int count);

private:
    void publishRows(int count);

    mutable std::mutex mutex_;
    int rows_ = 0;
    std::vector<ResultItem> items_;
};

}  // namespace Quillbay
