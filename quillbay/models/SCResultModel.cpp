/*
 * Holds the items of one image for QML. update swaps in the new items under a mutex at once, but
 * changes the published row count only on the model's thread, directly or through a queued call.
 * Because data checks both rows_ and the item vector, a view reads at most the published rows
 * between the swap and the queued row change, and never reads past the items. publishRows then
 * sends dataChanged over all rows, because a list of the same size still carries new values.
 */
#include "SCResultModel.h"

#include <QPointF>
#include <QRectF>
#include <QThread>
#include <utility>

namespace Quillbay {

SCResultModel::SCResultModel(QObject* parent) : QAbstractListModel(parent) {}

int SCResultModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    return rows_;
}

QVariant SCResultModel::data(const QModelIndex& index, int role) const {
    std::lock_guard lock(mutex_);
    // The items may already be those of a newer image whose row count is
    // still on its way to this thread.
    if (!index.isValid() || index.row() >= rows_ ||
        static_cast<std::size_t>(index.row()) >= items_.size()) {
        return {};
    }
    const ResultItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case PositionRole:
            return QPointF(item.position.x, item.position.y);
        case LabelRole:
            return QString::fromStdWString(item.label);
        case BoundingBoxRole: {
            const BoundingBox& box = item.boundingBox;
            // Turns edges into width and height: box {1, 2, 11, 7} gives QRectF(1, 2, 10, 5), and
            // an all-zero box gives an empty rect at the origin.
            return QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top);
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> SCResultModel::roleNames() const {
    return {{PositionRole, "position"}, {LabelRole, "label"}, {BoundingBoxRole, "boundingBox"}};
}

void SCResultModel::update(std::vector<ResultItem> items) {
    // The count is taken before the move below empties items.
    const auto count = static_cast<int>(items.size());
    {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    if (QThread::currentThread() == thread()) {
        publishRows(count);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, count] { publishRows(count); }, Qt::QueuedConnection);
}

void SCResultModel::publishRows(int count) {
    adjustCount(count);
    // An empty list changes no data, so no dataChanged is sent for it.
    if (count > 0) {
        emit dataChanged(index(0), index(count - 1));
    }
}

// Only the published count changes here; the begin and end calls bracket the change so views see a
// consistent size.
void SCResultModel::adjustCount(int count) {
    const int rows = rowCount();
    if (count == rows || count < 0) {
        return;
    }
    if (count < rows) {
        beginRemoveRows({}, count, rows - 1);
    } else {
        beginInsertRows({}, rows, count - 1);
    }
    {
        std::lock_guard lock(mutex_);
        rows_ = count;
    }
    if (count < rows) {
        endRemoveRows();
    } else {
        endInsertRows();
    }
}

}  // namespace Quillbay
